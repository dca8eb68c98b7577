#!/usr/bin/env bash
# The man page issn(1) and the bash completion keep in step with the tool's
# own help: every command and option that 'issn --help' and 'issn help
# COMMAND' name is in both, and every command the man page lists is one the
# tool knows; and no line of the help is wider than 80 columns.
# Usage: check_manpage.sh ISSN_TOOL MAN_PAGE BASH_COMPLETION
set -euo pipefail
tool="$1"
page="$(sed 's/\\-/-/g' "$2")"
completion="$(cat "$3")"
status=0

commands="$("$tool" --help | sed -n '/^Commands:/,/^$/p' | awk '/^  [a-z]/ { print $1 }')"
help_texts="$("$tool" --help)"
for command in $commands; do
    [ "$command" = help ] || help_texts+=$'\n'"$("$tool" help "$command")"
done
options="$(grep -oE '(^|[ [])--?[a-z][a-z-]*' <<<"$help_texts" | tr -d ' [' | sort -u)"

for word in $commands; do
    grep -qE "^\.B $word\$" <<<"$page" || { echo "man page lacks the command $word"; status=1; }
    grep -qw -- "$word" <<<"$completion" || { echo "completion lacks the command $word"; status=1; }
done
for option in $options; do
    grep -q -- "$option" <<<"$page" || { echo "man page lacks the option $option"; status=1; }
    grep -q -- "$option" <<<"$completion" || { echo "completion lacks the option $option"; status=1; }
done
# The help is read on a terminal of 80 columns.
while IFS= read -r line; do
    [ "${#line}" -le 80 ] || { echo "help line of ${#line} columns: $line"; status=1; }
done <<<"$help_texts"
listed="$(sed -n '/^\.SH COMMANDS/,/^\.SH OPTIONS/p' <<<"$page" | sed -n 's/^\.B \(.*\)$/\1/p')"
for command in $listed; do
    "$tool" help "$command" >/dev/null 2>&1 || { echo "man page lists $command, which issn does not know"; status=1; }
done
[ $status -ne 0 ] || echo "man page and completion name the $(wc -w <<<"$commands") commands and $(wc -w <<<"$options") options of the help"
exit $status
