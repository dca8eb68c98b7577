#!/usr/bin/env bash
# The plug-in's dynamic symbol table holds what Qt's loader and a host's
# qobject_cast need, and hides the rest (the ISSN rules are internal).
set -euo pipefail
plugin="$1"
symbols="$(nm -D --defined-only "$plugin" | c++filt)"
status=0
for wanted in ' qt_plugin_instance$' ' qt_plugin_query_(metadata|metadata_v2|verification_data)$' \
              ' ISSNValidator::staticMetaObject$'; do
    if ! grep -Eq "$wanted" <<<"$symbols"; then
        echo "missing export: $wanted"
        status=1
    fi
done
if grep -q 'ISSNRules::' <<<"$symbols"; then
    echo "internal functions exported:"
    grep 'ISSNRules::' <<<"$symbols"
    status=1
fi
exit $status
