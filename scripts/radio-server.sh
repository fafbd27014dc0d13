#!/usr/bin/env bash
# Serves the station directory in radio-server/ where the player looks by default
# (127.0.0.1:8790). Any static web server can serve that folder instead; point the player
# at it with ONDELYS_RADIO_SERVER=host[:port].
set -euo pipefail
cd "$(dirname "$0")/../radio-server"
exec python3 -m http.server --bind 127.0.0.1 "${1:-8790}"
