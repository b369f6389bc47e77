#!/usr/bin/env bash
# The menu on a real X server: the demo start logs in, opens the module, draws its window and stays up.
# Usage: VentanaX11.sh <bin folder> <source folder>. Skipped (77) where Xvfb is not installed.
set -u
bin=$1
src=$2
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb no está instalado: prueba omitida"; exit 77; }
work=$(mktemp -d)
xpid=
cleanup() { [ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb no arrancó:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
export ZELTO_ROOT="$work/root" HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" "$ZELTO_ROOT/Version" && chmod 700 "$XDG_RUNTIME_DIR"
"$bin/zelto-demodb" --root "$ZELTO_ROOT" >/dev/null </dev/null || exit 1
cp "$src/module/Servidores.ini" "$src/library/GnLibre.ini" "$ZELTO_ROOT/Version/"

"$bin/zelto" --demo >"$work/zelto.log" 2>&1 </dev/null &
zpid=$!
sleep 8
if ! kill -0 "$zpid" 2>/dev/null; then
  wait "$zpid"; echo "el menú terminó antes de tiempo (código $?):"; cat "$work/zelto.log"; exit 1
fi
"$bin/CapturaPantalla" "$work/pantalla.png"
dibujo=$?
cp "$work/pantalla.png" "$bin/VentanaX11.png" 2>/dev/null
kill "$zpid"; wait "$zpid" 2>/dev/null

# The menu's window cases on the same real X server: a program closed and opened again while the menu
# is maximized, the menu's company box, and the focus after a dialog of the program.
casos=0
QT_QPA_PLATFORM=xcb "$bin/test_suite_host" --gtest_filter='MenuWindow.*' >"$work/casos.log" 2>&1 </dev/null || casos=1
QT_QPA_PLATFORM=xcb "$bin/test_framework_formamaestro" --gtest_filter='*Focus*:*Hover*' >>"$work/casos.log" 2>&1 </dev/null || casos=1
# Every window against the screen and its texts, with the fonts of a real X server.
QT_QPA_PLATFORM=xcb "$bin/test_suite_ventanas" >>"$work/casos.log" 2>&1 </dev/null || casos=1
grep -h "PASSED\|FAILED" "$work/casos.log"
if [ "$casos" != 0 ]; then cat "$work/casos.log"; echo "las pruebas de ventanas fallaron en X11"; exit 1; fi
cat "$work/zelto.log"
if grep -q "ZNmDipre: " "$work/zelto.log"; then echo "el módulo informó un error"; exit 1; fi
[ "$dibujo" = 0 ] || { echo "la pantalla quedó sin dibujar"; exit 1; }
echo "menú y módulo en pantalla: $bin/VentanaX11.png"
