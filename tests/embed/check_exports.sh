#!/usr/bin/env bash
# Fails unless libVantora.so defines exactly its three C functions and the members of the class
# QWinWidget as dynamic symbols (with the class's constructor and its meta-object among them),
# stays loaded once loaded (-z nodelete), and runs no code of its own when it is loaded or
# unloaded: neither it nor a library of ours beside it that it needs has a load-time
# constructor or an unload-time destructor (a global object with one, or a function marked to
# run then). The toolchain's own entries and the sanitizers' registration of instrumented code
# are allowed.
set -u
lib=${1:?shared library}
status=0

# The functions a library's constructor and destructor tables name, one "table name" a line.
# In a shared library the tables hold relocations: each entry's address is the addend of a
# relative relocation at that place (or the symbol of an absolute one).
table_entries() {
  local file=$1 table addr size from to
  readelf -SW "$file" | sed 's/^ *\[ *[0-9]*\]//' |
    awk '$1 ~ /^\.(init_array|fini_array|ctors|dtors)$/ { print $1, $3, $5 }' |
    while read -r table addr size; do
      # Addresses written as 16 hex digits compare as text.
      from=$(printf '%016x' $((16#$addr)))
      to=$(printf '%016x' $((16#$addr + 16#$size)))
      readelf -rW "$file" | awk -v table="$table" -v from="$from" -v to="$to" '
        $1 ~ /^[0-9a-f]+$/ && NF >= 3 && ($1 "") >= (from "") && ($1 "") < (to "") {
          if ($3 ~ /RELATIVE/) print table, "addr", $NF
          else print table, "name", $5
        }'
    done |
    awk -v symbols=<(nm --defined-only "$file" 2>/dev/null) '
      BEGIN {
        while ((getline line < symbols) > 0) {
          split(line, f, " ")
          if (f[2] ~ /^[tT]$/) name[f[1]] = f[3]
        }
      }
      $2 == "name" { print $1, $3; next }
      { a = $3; while (length(a) < 16) a = "0" a; print $1, (a in name ? name[a] : "0x" $3) }'
}
# The functions that the function at that address (16 hex digits) calls or hands on (a
# destructor given to __cxa_atexit), its own labels left out; the static initialization
# function that an unoptimised file's initializer calls is followed. Objects it touches are not
# listed: a global that needs no code to make or end needs none at load or unload either.
references() {
  local file=$1 addr=$2 size own target name
  read -r size own < <(awk -v a="$addr" '$1 == a { print $2, $4; exit }' <<<"$sized_symbols_of_file")
  [ -n "$size" ] || return 0
  objdump -d --no-show-raw-insn --start-address=$((16#$addr)) \
          --stop-address=$((16#$addr + 16#$size)) "$file" |
    grep -oE '[0-9a-f]+ <[^>]*>' | sed -E 's/ <(.*)>$/ \1/; s/[+-]0x[0-9a-f]+$//' | sort -u |
    while read -r target name; do
      [ "$name" = "$own" ] && continue
      if [[ $name == *__static_initialization_and_destruction_0* ]]; then
        references "$file" "$(printf '%016x' $((16#$target)))"
      elif [[ $name == *@* ]] || grep -qxF "$name" <<<"$functions_of_file"; then
        echo "$name"
      fi
    done | sort -u
}
# The toolchain's own table entries, and the sanitizers' registration of instrumented code.
toolchain='^(frame_dummy|__do_global_dtors_aux|(_GLOBAL_)?_sub_[ID]_00099_[0-9]+(_.*)?|(asan|ubsan|tsan|sancov)\.module_[cd]tor.*)$'
# A file's initializer that only sets up the standard streams (<iostream>, which TinyXML's
# header includes) is the standard library's; the sanitizers' checks around it are theirs.
streams_only='^(_ZNSt8ios_base4InitC1Ev@plt|_ZNSt8ios_base4InitD1Ev(@.*)?|__cxa_atexit@plt|__(asan|ubsan|tsan|sanitizer)_.*)$'
load_time_code() {
  local file=$1 table function refs
  # Each library's symbols are listed once: listing them per function took most of the check.
  symbols_of_file=$(nm --defined-only "$file")
  sized_symbols_of_file=$(nm -S --defined-only "$file")
  functions_of_file=$(awk '$2 ~ /^[tTwWi]$/ { print $3 }' <<<"$symbols_of_file")
  table_entries "$file" | while read -r table function; do
    [[ $function =~ $toolchain ]] && continue
    if [[ $function == _GLOBAL__sub_I_* ]]; then
      refs=$(references "$file" "$(awk -v f="$function" '$3 == f { print $1; exit }' \
                                    <<<"$symbols_of_file")")
      [ -z "$(echo "$refs" | grep -vE "$streams_only")" ] && continue
      echo "$table $function: $(echo "$refs" | grep -vE "$streams_only" | c++filt | paste -sd' ')"
    else
      echo "$table $(echo "$function" | c++filt)"
    fi
  done
}
ours=("$lib")
for needed in $(readelf -dW "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  [ -e "$(dirname "$lib")/$needed" ] && ours+=("$(dirname "$lib")/$needed")
done
for file in "${ours[@]}"; do
  code=$(load_time_code "$file")
  if [ -n "$code" ]; then
    echo "$(basename "$file") runs code of its own at load or unload:"; echo "$code"; status=1
  fi
done
exported=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
functions=$(echo "$exported" | grep -vE '^_Z')
expected=$(printf '%s\n' DestroyDialog ShowDialog resize)
if [ "$functions" != "$expected" ]; then
  echo "C exports differ from ShowDialog, DestroyDialog, resize:"; echo "$functions"; status=1
fi
classy=$(echo "$exported" | grep -E '^_Z' | c++filt)
stray=$(echo "$classy" | grep -vE '^((non-virtual thunk to )?QWinWidget::|(vtable|typeinfo|typeinfo name) for QWinWidget$)')
[ -n "$stray" ] && { echo "exported beside QWinWidget:"; echo "$stray"; status=1; }
for member in 'QWinWidget::QWinWidget(P_Client_WindowTag*, QObject*, QFlags<Qt::WindowType>)' \
              'QWinWidget::~QWinWidget()' 'QWinWidget::staticMetaObject' \
              'QWinWidget::onLogined()' 'QWinWidget::setParentWindow(P_Client_WindowTag*)' \
              'QWinWidget::show()' 'QWinWidget::center()' 'vtable for QWinWidget'; do
  echo "$classy" | grep -qxF "$member" || { echo "not exported: $member"; status=1; }
done
readelf -d "$lib" | grep -qE 'FLAGS_1.*NODELETE' || { echo "not marked nodelete"; status=1; }
[ $status -eq 0 ] && echo "$(echo "$exported" | wc -l) exports: the three functions and QWinWidget"
exit $status
