#!/usr/bin/env bash
# Fails unless the dynamic symbols that a shared library defines are exactly the functions that
# its public header declares with SENDRAL_API.
set -u
header=${1:?public header}
lib=${2:?shared library}
declared=$(grep -E '^\s*SENDRAL_API\b' "$header" |
           grep -oE '\b(P_Client_|P_Clinet_|AMR_Encode_)[A-Za-z0-9_]*\s*\(' |
           tr -d '( ' | sort -u)
exported=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
if [ -z "$declared" ]; then echo "no declarations found in $header"; exit 1; fi
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
extra=$(comm -13 <(echo "$declared") <(echo "$exported"))
status=0
[ -n "$missing" ] && { echo "declared but not exported:"; echo "$missing"; status=1; }
[ -n "$extra" ] && { echo "exported but not declared:"; echo "$extra"; status=1; }
[ $status -eq 0 ] && echo "$(echo "$declared" | wc -l) exports match the header"
exit $status
