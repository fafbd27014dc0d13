#!/bin/sh
# The engine tests' fixtures, made with the ffmpeg CLI into OUTPUT_DIR:
#   tone_*.{mp3,m4a,ogg,wav}   3 s tagged tones (tests/fixtures/make_audio_fixtures.sh)
#   sweep.{mp3,m4a,ogg,wav}    3 s rising sweep: no two windows alike, for seek checks
#   sweep.{flac,aiff,wv,opus,oga}  the same sweep in the other formats the library imports
#   level25.wav, level50.wav   3 s constant 0.25 / 0.5 (float WAV): gains read straight off a capture
#   truncated.mp3              the first 40 % of radio.mp3: more sound than a stream decodes ahead
#   random.mp3, empty.mp3      random bytes and zero bytes
#   chained.ogg                two Ogg Vorbis streams one after the other
#   radio.mp3, radio.aac       10 s, 128 kbit/s (MP3, ADTS AAC), for the loopback radio server
set -eu
out=${1:?usage: make_engine_fixtures.sh OUTPUT_DIR}
here=$(dirname "$0")
"$here/../fixtures/make_audio_fixtures.sh" "$out" 3
gen() { ffmpeg -nostdin -v error -y "$@"; }
sweep="aevalsrc=0.6*sin(2*PI*(150+300*t)*t):s=44100:d=3"
for ext in mp3 m4a ogg wav; do
  [ -s "$out/sweep.$ext" ] || gen -f lavfi -i "$sweep" -ac 2 "$out/sweep.$ext"
done
for ext in flac aiff wv opus; do
  [ -s "$out/sweep.$ext" ] || gen -f lavfi -i "$sweep" -ac 2 "$out/sweep.$ext"
done
[ -s "$out/sweep.oga" ] || gen -f lavfi -i "$sweep" -ac 2 -c:a libvorbis -f ogg "$out/sweep.oga"
[ -s "$out/level25.wav" ] || gen -f lavfi -i "aevalsrc=0.25|0.25:s=44100:d=3" -c:a pcm_f32le "$out/level25.wav"
[ -s "$out/level50.wav" ] || gen -f lavfi -i "aevalsrc=0.5|0.5:s=44100:d=3" -c:a pcm_f32le "$out/level50.wav"
[ -s "$out/random.mp3" ] || head -c 20000 /dev/urandom > "$out/random.mp3"
: > "$out/empty.mp3"
if [ ! -s "$out/chained.ogg" ]; then
  gen -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=1" -ac 2 -metadata title=Un "$out/chain1.ogg"
  gen -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=1" -ac 2 -metadata title=Deux "$out/chain2.ogg"
  cat "$out/chain1.ogg" "$out/chain2.ogg" > "$out/chained.ogg"
  rm -f "$out/chain1.ogg" "$out/chain2.ogg"
fi
[ -s "$out/radio.mp3" ] || gen -f lavfi -i "sine=frequency=523:sample_rate=44100:duration=10" -ac 2 -b:a 128k "$out/radio.mp3"
[ -s "$out/radio.aac" ] || gen -f lavfi -i "sine=frequency=587:sample_rate=44100:duration=10" -ac 2 -c:a aac -b:a 128k "$out/radio.aac"
size=$(wc -c < "$out/radio.mp3")
head -c $((size * 4 / 10)) "$out/radio.mp3" > "$out/truncated.mp3"
