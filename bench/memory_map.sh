#!/usr/bin/env bash
# Where the resident memory of Oviquel, of the bare window host (GLFW, Vulkan
# and Dear ImGui with nothing in it) and of pavucontrol -t 3 goes, 5 s after
# each one's window appears, on the private servers of bench/idle_cost.sh:
# a session bus, Xvfb with openbox and lavapipe, PulseAudio with SINKS null
# sinks and 2 null sources. Each mapping of /proc/PID/smaps is put in a
# component (libLLVM, lavapipe, the Vulkan loader, GLFW and X11, the heap and
# anonymous memory, ...), and the table gives, per component, the median over
# RUNS rounds of its resident size (Rss) and of its dirty private part
# (Private_Dirty: the heap, anonymous memory, relocated library data), which
# no other process shares and the kernel cannot drop short of swapping it
# out; the rest of Rss is
# clean pages of files, most of them shared with every process that maps the
# same library. The last row gives Pss and all private pages, clean or dirty,
# which depend on what else runs.
# "-": the program never mapped it; 0.0: in fewer than half of the rounds.
# ALL_DRIVERS=1 lets the Vulkan loader load every installed driver, as on a
# desktop, instead of lavapipe alone.
# Usage: bench/memory_map.sh [RUNS] [SINKS]   (3 rounds, 3 sinks by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-3}
sinks=${2:-3}
build=${OVIQUEL_BENCH_BUILD:-build/bench}

bash scripts/install-deps.sh >/dev/null
command -v pavucontrol >/dev/null || apt-get install -y pavucontrol >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target oviquel oviquel_fonts bare_window startup_probe >/dev/null
bin=$(cd "$build/bin" && pwd)
# Written back, so that the pages of a fresh link count as the clean file
# pages they are.
sync "$bin/bare_window"

source bench/lib/bench_session.sh
bench_start_session
if [ "${ALL_DRIVERS:-0}" = 1 ]; then unset VK_ICD_FILENAMES; fi
ovq_start_pulse "$sinks" 2
results=${OVIQUEL_BENCH_RESULTS:-$build/memory_map.tsv}
: >"$results"

# One line per mapping group: run program component rss private pss dirty (kB).
components() {  # run program pid
  awk -v run="$1" -v program="$2" '
    function component(name, size) {
      if (name == "") return size == 8192 ? "thread stacks" : "heap and anonymous memory"
      if (name == "[heap]") return "heap and anonymous memory"
      if (name == "[stack]") return "thread stacks"
      if (name ~ /^\[/) return "kernel ([vdso], [vvar])"
      if (name ~ /memfd:pulseaudio/) return "sound server shared memory"
      sub(/.*\//, "", name)
      if (name ~ /^libLLVM/) return "libLLVM"
      if (name ~ /^lib(z3|xml2|icuuc|icudata|edit|tinfo|ffi|bsd|md)\./) return "what libLLVM links"
      if (name ~ /^libvulkan_lvp/) return "lavapipe (libvulkan_lvp)"
      if (name ~ /^libvulkan_|^libdrm_amdgpu|^libelf/) return "GPU drivers with no device here, and their libraries"
      if (name ~ /^libvulkan\./) return "Vulkan loader"
      if (name ~ /_dri\.so|^libGL|^libEGL|^libglapi|^libgbm/) return "Mesa OpenGL (swrast)"
      if (name ~ /^lib(glfw|X|xcb|xshmfence|wayland|drm\.|expat|zstd|z\.)/) return "GLFW, X11, xcb and what Mesa links"
      if (name ~ /^lib(gtk|gdk|atk|gio|glib|gobject|gmodule|cairo|pango|harfbuzz|pixman|rsvg|epoxy|sigc|canberra|fribidi|thai|datrie|png|jpeg|freetype|fontconfig|graphite|brotli|gdk_pixbuf)/) return "GTK, GLib, Cairo, Pango, fonts"
      if (name ~ /^lib(pulse|sndfile|FLAC|vorbis|ogg|opus|mp3lame|mpg123|asyncns|systemd|dbus|gcrypt|gpg-error|lz4|lzma|cap|apparmor)/) return "sound server and session bus clients"
      if (name ~ /^(libc|libstdc\+\+|libm|libgcc_s|ld-linux-x86-64)\.so/) return "C and C++ runtime"
      if (name == "oviquel" || name == "bare_window" || name == "pavucontrol") return "the program itself"
      if (name ~ /\.(ttf|otf|cache.*)$|^LC_|^locale|gconv|\.mo$/) return "fonts, locale and cache files"
      if (name ~ /^SYSV/) return "images shared with the X server (MIT-SHM)"
      return "other libraries"
    }
    /^[0-9a-f]+-[0-9a-f]+ / { name = $6; size = -1; next }
    /^Size:/ { size = $2; next }
    /^Rss:/ { c = component(name, size); rss[c] += $2; next }
    /^Pss:/ { pss[c] += $2; next }
    /^Private_Clean:/ { private[c] += $2; next }
    /^Private_Dirty:/ { private[c] += $2; dirty[c] += $2; next }
    END {
      for (c in rss) {
        printf "%s\t%s\t%s\t%d\t%d\t%d\t%d\n", run, program, c, rss[c], private[c], pss[c], dirty[c]
        all_rss += rss[c]; all_private += private[c]; all_pss += pss[c]; all_dirty += dirty[c]
      }
      printf "%s\t%s\t%s\t%d\t%d\t%d\t%d\n", run, program, "total", all_rss, all_private, all_pss, all_dirty
    }' "/proc/$3/smaps"
}

measure() {  # run program meters command...
  local run=$1 program=$2 line pid mapped_ms live_ms
  shift 2
  line=$("$bin/startup_probe" "$@") || { echo "startup probe failed for: ${*:2}" >&2; exit 1; }
  read -r pid _ mapped_ms live_ms <<<"$line"
  program_group=$pid
  # 5 s after the window appeared, as in bench/idle_cost.sh.
  sleep "$(awk -v m="$mapped_ms" -v l="$live_ms" 'BEGIN { d = 5 - (l > m ? l - m : 0) / 1000; print (d > 0 ? d : 0) }')"
  components "$run" "$program" "$pid" >>"$results"
  stop_program
}

# Oviquel meters only the rows in view (30 on this screen), pavucontrol all.
endpoints=$((sinks + 2))
meters=$endpoints
if [ "$endpoints" -gt 40 ]; then meters=30; fi
for ((run = 1; run <= runs; run++)); do
  echo "round $run of $runs" >&2
  measure "$run" "bare window" 0 "$bin/bare_window"
  # A fresh copy each time, so that no run finds another's "imgui.ini".
  copy=$(mktemp -d "$OVQ_TMP/oviquel.XXXXXX")
  cp "$bin/oviquel" "$bin"/*.ttf "$copy/"
  sync "$copy/oviquel"
  measure "$run" Oviquel "$meters" "$copy/oviquel"
  measure "$run" pavucontrol "$endpoints" pavucontrol -t 3
done

# median of one column over the program's runs, a component it did not map
# counting as 0 in that run, in MB
median() {  # program component column
  awk -F'\t' -v p="$1" -v c="$2" -v k="$3" '
    $2 == p && $3 == "total" { runs[$1] = 1 }
    $2 == p && $3 == c { value[$1] = $k }
    END { for (r in runs) print (r in value) ? value[r] : 0 }' "$results" |
    sort -g | awk '{ v[NR] = $1 } END {
      if (NR == 0 || v[NR] == 0) { printf "-"; exit }
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.1f", m / 1024 }'
}

echo
echo "$sinks sinks, 2 sources; $( [ "${ALL_DRIVERS:-0}" = 1 ] && echo "every installed Vulkan driver" || echo "lavapipe alone" ); median of $runs rounds, MB"
printf '\n| Component | bare window: Rss | dirty | Oviquel: Rss | dirty | pavucontrol: Rss | dirty |\n'
printf '|---|---|---|---|---|---|---|\n'
awk -F'\t' '$3 != "total" { sum[$3] += $4 } END { for (c in sum) printf "%d\t%s\n", sum[c], c }' "$results" |
  sort -t$'\t' -k1,1nr | cut -f2 | while IFS= read -r c; do
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$c" \
    "$(median "bare window" "$c" 4)" "$(median "bare window" "$c" 7)" \
    "$(median Oviquel "$c" 4)" "$(median Oviquel "$c" 7)" \
    "$(median pavucontrol "$c" 4)" "$(median pavucontrol "$c" 7)"
done
printf '| **total** | %s | %s | %s | %s | %s | %s |\n' \
  "$(median "bare window" total 4)" "$(median "bare window" total 7)" \
  "$(median Oviquel total 4)" "$(median Oviquel total 7)" \
  "$(median pavucontrol total 4)" "$(median pavucontrol total 7)"
printf '| total: Pss, private (clean and dirty) | %s | %s | %s | %s | %s | %s |\n' \
  "$(median "bare window" total 6)" "$(median "bare window" total 5)" \
  "$(median Oviquel total 6)" "$(median Oviquel total 5)" \
  "$(median pavucontrol total 6)" "$(median pavucontrol total 5)"
echo
echo "every figure, in kB: $results" >&2
