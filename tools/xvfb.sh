# Sourced by the measuring scripts: a private Xvfb display.
# start_xvfb [WIDTHxHEIGHT]: starts one (800x600 unless asked) on the first free number from a
# pseudo-random start, sets DISPLAY and xpid, and gives it a second to come up.
start_xvfb() {
   local n=$(( 500 + (RANDOM % 300) ))
   while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
   Xvfb ":$n" -screen 0 "${1:-800x600}x16" -nolisten tcp >/dev/null 2>&1 &
   xpid=$!
   export DISPLAY=":$n"
   sleep 1
}
