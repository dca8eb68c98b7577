#!/usr/bin/python3
"""issn marc against yaz-marcdump on the same generated serial records.

Usage: compare_marc.py BUILD_DIR [RECORDS]

Generates RECORDS (default 100,000) MARC 21 serial records (022 $a, $l, some
$y and $z, 245, 776 $x, now and then a mistyped or incomplete ISSN) as
MARCXML, converts them to ISO 2709 with yaz-marcdump (and writes them as
MarcEdit's .mrk text), then times, for each
of the two formats, 'issn marc' writing its report and 'yaz-marcdump'
printing the same file in line format, each to /dev/null, taking turns for
fifteen rounds, the fastest of each (and the medians, for a shared machine);
'issn marc --fix' writing the records mended; and the peak memory of
'issn marc' on a tenth of the records and on all of them, to show it stays
flat. The .mrk, which yaz-marcdump does not read, is timed against issn
marc's report of the ISO 2709, in turns, with its --fix and peak memory.
Prints figures only; nothing here passes or fails.
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def check(body):
    r = sum((8 - i) * int(c) for i, c in enumerate(body)) % 11
    return "0" if r == 0 else "X" if r == 1 else str(11 - r)


def issn(rng):
    body = f"{rng.randrange(10_000_000):07d}"
    written = f"{body[:4]}-{body[4:]}{check(body)}"
    kind = rng.randrange(10)
    if kind == 0:
        return written[:-1]  # check character missing
    if kind == 1:
        return written[:-1] + ("1" if written[-1] == "0" else "0")  # mistyped
    return written


def serial_records(records):
    """Each record as its 001 and its data fields: (tag, indicators, [(code, value)])."""
    rng = random.Random(20261218)
    for n in range(records):
        issns = [("a", issn(rng)), ("l", issn(rng))]
        if n % 5 == 0:
            issns += [("y", issn(rng)), ("z", issn(rng))]
        yield f"ser{n:07d}", [("022", "0 ", issns),
                              ("245", "00", [("a", f"Serial number {n}")]),
                              ("776", "08", [("t", "Online"), ("x", issn(rng))])]


def make_marcxml(path, records):
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<collection xmlns="http://www.loc.gov/MARC21/slim">\n')
        for number, fields in serial_records(records):
            f.write('<record><leader>00000cas a2200000 a 4500</leader>')
            f.write(f'<controlfield tag="001">{number}</controlfield>')
            for tag, indicators, subfields in fields:
                f.write(f'<datafield tag="{tag}" ind1="{indicators[0]}" ind2="{indicators[1]}">')
                f.write("".join(f'<subfield code="{code}">{value}</subfield>' for code, value in subfields))
                f.write('</datafield>')
            f.write('</record>\n')
        f.write('</collection>\n')


def make_mrk(path, records):
    """The same records as MarcEdit's MarcBreaker writes them (CR LF, a blank line after each)."""
    with open(path, "w", encoding="utf-8", newline="") as f:
        for number, fields in serial_records(records):
            f.write("=LDR  00000cas\\a2200000\\a\\4500\r\n")
            f.write(f"=001  {number}\r\n")
            for tag, indicators, subfields in fields:
                f.write(f"={tag}  {indicators.replace(' ', chr(92))}")
                f.write("".join(f"${code}{value}" for code, value in subfields) + "\r\n")
            f.write("\r\n")


def timed(command):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=null, stderr=null)
        _, _, usage = os.wait4(process.pid, 0)
        return time.perf_counter() - start, usage.ru_maxrss


def main():
    build = sys.argv[1]
    records = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    tool = os.path.join(build, "bin", "issn")
    with tempfile.TemporaryDirectory() as work:
        files = {}
        for count in (records // 10, records):
            xml = os.path.join(work, f"{count}.xml")
            mrc = os.path.join(work, f"{count}.mrc")
            make_marcxml(xml, count)
            with open(mrc, "wb") as out:
                subprocess.run(["yaz-marcdump", "-i", "marcxml", "-o", "marc", xml], stdout=out, check=True)
            mrk = os.path.join(work, f"{count}.mrk")
            make_mrk(mrk, count)
            files[count] = (mrc, xml, mrk)
        rows = []
        for name, index, yaz_input in (("ISO 2709", 0, []), ("MARCXML", 1, ["-i", "marcxml"])):
            big = files[records][index]
            # The two take turns, fifteen rounds, and each one's fastest round
            # stands for it: a shared machine's drift touches both alike.
            rounds = [(timed([tool, "--quiet", "marc", big])[0],
                       timed(["yaz-marcdump"] + yaz_input + [big])[0]) for _ in range(15)]
            ours = min(r[0] for r in rounds)
            yaz = min(r[1] for r in rounds)
            ours_median = statistics.median(r[0] for r in rounds)
            yaz_median = statistics.median(r[1] for r in rounds)
            _, small_kb = timed([tool, "--quiet", "marc", files[records // 10][index]])
            _, big_kb = timed([tool, "--quiet", "marc", big])
            mended = os.path.join(work, "mended")
            fixing, fix_kb = min(timed([tool, "--quiet", "marc", "--fix", mended, big]) for _ in range(3))
            rows.append((name, ours, yaz, ours_median, yaz_median, small_kb, big_kb, fixing, fix_kb))
        # MarcEdit's .mrk, which yaz-marcdump does not read: against issn
        # marc's own report of the same records in ISO 2709, taking turns.
        big_mrk, big_mrc = files[records][2], files[records][0]
        rounds = [(timed([tool, "--quiet", "marc", big_mrk])[0],
                   timed([tool, "--quiet", "marc", big_mrc])[0]) for _ in range(15)]
        mrk_time = min(r[0] for r in rounds)
        iso_time = min(r[1] for r in rounds)
        mrk_median = statistics.median(r[0] for r in rounds)
        iso_median = statistics.median(r[1] for r in rounds)
        _, mrk_small_kb = timed([tool, "--quiet", "marc", files[records // 10][2]])
        _, mrk_big_kb = timed([tool, "--quiet", "marc", big_mrk])
        mrk_fixing, mrk_fix_kb = min(timed([tool, "--quiet", "marc", "--fix", os.path.join(work, "mended.mrk"),
                                            big_mrk]) for _ in range(3))
    for name, ours, yaz, ours_median, yaz_median, small_kb, big_kb, fixing, fix_kb in rows:
        print(f"{records:,} serial records, {name}, one thread:")
        print(f"  issn marc (report)        {ours:7.2f} s  {records / ours:10,.0f} records/s")
        print(f"  yaz-marcdump (line format){yaz:7.2f} s  {records / yaz:10,.0f} records/s"
              f"  (issn marc {yaz / ours:.2f}x as fast)")
        print(f"  medians of the rounds: issn marc {ours_median:.2f} s, yaz-marcdump {yaz_median:.2f} s"
              f" ({yaz_median / ours_median:.2f}x)")
        print(f"  issn marc --fix OUT       {fixing:7.2f} s  {records / fixing:10,.0f} records/s"
              f"  (peak memory {fix_kb:,} kB)")
        print(f"  peak memory of issn marc: {small_kb:,} kB for {records // 10:,} records, {big_kb:,} kB for {records:,}")

    print(f"{records:,} serial records, MarcEdit .mrk, one thread:")
    print(f"  issn marc (report)        {mrk_time:7.2f} s  {records / mrk_time:10,.0f} records/s"
          f"  ({mrk_time / iso_time:.2f}x the ISO 2709 report's {iso_time:.2f} s)")
    print(f"  medians of the rounds: .mrk {mrk_median:.2f} s, ISO 2709 {iso_median:.2f} s"
          f" ({mrk_median / iso_median:.2f}x)")
    print(f"  issn marc --fix OUT       {mrk_fixing:7.2f} s  {records / mrk_fixing:10,.0f} records/s"
          f"  (peak memory {mrk_fix_kb:,} kB)")
    print(f"  peak memory of issn marc: {mrk_small_kb:,} kB for {records // 10:,} records, "
          f"{mrk_big_kb:,} kB for {records:,}")


if __name__ == "__main__":
    main()
