// Apache Commons Validator's ISSNValidator over standard input, line by line,
// as a JVM program doing the issn tool's batch job would: "check" writes
// valid or invalid for each line, "fix" the validated ISSN or an empty line.
import java.io.BufferedReader;
import java.io.BufferedWriter;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.nio.charset.StandardCharsets;
import org.apache.commons.validator.routines.ISSNValidator;

public class CommonsIssnLines {
    public static void main(String[] args) throws Exception {
        final boolean fix = args.length > 0 && args[0].equals("fix");
        final ISSNValidator validator = ISSNValidator.getInstance();
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8), 1 << 16);
        BufferedWriter out = new BufferedWriter(new OutputStreamWriter(System.out, StandardCharsets.UTF_8), 1 << 16);
        for (String line; (line = in.readLine()) != null; ) {
            if (fix) {
                Object issn = validator.validate(line);
                if (issn != null)
                    out.write(issn.toString());
            } else {
                out.write(validator.isValid(line) ? "valid" : "invalid");
            }
            out.write('\n');
        }
        out.flush();
    }
}
