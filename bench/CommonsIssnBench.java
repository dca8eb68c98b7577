// Times Apache Commons Validator's ISSNValidator.isValid over a corpus file,
// after a warm-up long enough for the JIT. Prints nanoseconds per call.
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import org.apache.commons.validator.routines.ISSNValidator;

public class CommonsIssnBench {
    public static void main(String[] args) throws Exception {
        List<String> corpus = new ArrayList<>();
        for (String line : Files.readAllLines(Paths.get(args[0]), StandardCharsets.UTF_8))
            if (!line.isEmpty())
                corpus.add(line);
        ISSNValidator validator = ISSNValidator.getInstance();
        long sink = 0;
        for (int round = 0; round < 200000; ++round)
            for (String text : corpus)
                sink += validator.isValid(text) ? 1 : 0;
        double best = Double.MAX_VALUE;
        final int rounds = 500000;
        for (int repeat = 0; repeat < 5; ++repeat) {
            long start = System.nanoTime();
            for (int round = 0; round < rounds; ++round)
                for (String text : corpus)
                    sink += validator.isValid(text) ? 1 : 0;
            best = Math.min(best, (System.nanoTime() - start) / (double) rounds / corpus.size());
        }
        System.out.println(best);
        if (sink == 42)
            System.err.println();
    }
}
