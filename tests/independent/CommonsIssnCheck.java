// Reads one ISSN a line and prints "true" or "false": Apache Commons
// Validator's verdict, for comparison with the plug-in's.
import java.io.BufferedReader;
import java.io.BufferedWriter;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import org.apache.commons.validator.routines.ISSNValidator;

public class CommonsIssnCheck
{
    public static void main(String[] args) throws Exception
    {
        ISSNValidator validator = ISSNValidator.getInstance();
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, "UTF-8"));
        BufferedWriter out = new BufferedWriter(new OutputStreamWriter(System.out, "UTF-8"));
        String line;
        while ((line = in.readLine()) != null) {
            out.write(validator.isValid(line) ? "true" : "false");
            out.newLine();
        }
        out.flush();
    }
}
