#!/usr/bin/env bash
# Instructions per call of every operation of the real plug-in, of the
# hand-written limit and of the interface floor, counted by callgrind: two
# runs of limit_bench --count with N and 2N passes, their difference over N
# calls, so that the program's start and the loop are left out.
# Usage: bench/instructions_per_call.sh BUILD_DIR [N]
set -euo pipefail
bench="$1/bin/limit_bench"
n="${2:-2000}"
count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench" --count "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
corpus_lines=$(grep -c . "$(dirname "$0")/corpus.txt")
printf '%-9s %-7s %10s %10s %10s %9s %9s\n' operation texts plug-in limit floor "x limit" "x floor"
for set in corpus issn; do
    calls=$n
    [ "$set" = corpus ] && calls=$((n * corpus_lines))
    for operation in isValid isType mayType strip validate convert; do
        declare -A per
        for which in real limit floor; do
            one=$(count "$operation" "$which" "$set" "$n")
            two=$(count "$operation" "$which" "$set" "$((2 * n))")
            per[$which]=$(( (two - one) / calls ))
        done
        printf '%-9s %-7s %10d %10d %10d %9.2f %9.2f\n' "$operation" "$set" "${per[real]}" \
            "${per[limit]}" "${per[floor]}" "$(echo "${per[real]} / ${per[limit]}" | bc -l)" \
            "$(echo "${per[real]} / ${per[floor]}" | bc -l)"
    done
done
