#!/usr/bin/env bash
# Fails unless libVantora.so defines exactly its three C functions and the members of the class
# QWinWidget as dynamic symbols (with the class's constructor and its meta-object among them),
# and stays loaded once loaded (-z nodelete).
set -u
lib=${1:?shared library}
status=0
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
