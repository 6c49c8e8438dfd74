# The executable, read without running it, for the Wine suite (sourced by
# run.sh): its subsystem, the DLLs it imports, its bitmaps and accelerators.

suite_phase=exe
OBJDUMP=x86_64-w64-mingw32-objdump
headers=$($OBJDUMP -p "$EXE")
if grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' <<<"$headers"; then
  ok "GUI subsystem"
else
  fail "not a GUI-subsystem program: $(grep '^Subsystem' <<<"$headers")"
fi
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
stray=
for d in $dlls; do
  case $d in kernel32.dll | user32.dll | gdi32.dll | winmm.dll | msvcrt.dll) ;; *) stray+="$d " ;; esac
done
if [ -z "$stray" ]; then ok "imports only system DLLs: $dlls"; else fail "imports $stray(all: $dlls)"; fi

# Resources, read back from the executable as a .res file: each entry is
# DataSize, HeaderSize, type, name, ...; numeric type and name are 0xFFFF + id.
RES=$ART/demo.res
x86_64-w64-mingw32-windres -J coff -i "$EXE" -O res -o "$RES" || die "windres cannot read $EXE"
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
declare -A res_off res_size
found=
size=$(stat -c %s "$RES")
off=0
while ((off + 32 <= size)); do
  dsize=$(u32 "$RES" "$off")
  hsize=$(u32 "$RES" $((off + 4)))
  if [ "$(u16 "$RES" $((off + 8)))" = 65535 ] && [ "$(u16 "$RES" $((off + 12)))" = 65535 ]; then
    key=$(u16 "$RES" $((off + 10))):$(u16 "$RES" $((off + 14)))
    if [ "$key" != 0:0 ]; then
      res_off[$key]=$((off + hsize))
      res_size[$key]=$dsize
      found+="$key "
    fi
  else
    found+="named@$off "
  fi
  off=$(((off + hsize + dsize + 3) / 4 * 4))
done
say "resources (type:id): $found"
bitmap_ok=1
for pair in 200:heightmap 201:credits 202:stencil 203:lightspot 204:colormap; do
  id=${pair%%:*}
  bmp=$ROOT/resources/${pair#*:}.bmp
  key=2:$id
  if [ -z "${res_off[$key]:-}" ]; then
    fail "bitmap $id missing"
    bitmap_ok=0
  elif ! cmp -s <(tail -c +15 "$bmp") <(tail -c +$((res_off[$key] + 1)) "$RES" | head -c "${res_size[$key]}"); then
    # A bitmap resource is the file without its 14-byte file header.
    fail "bitmap $id differs from $(basename "$bmp")"
    bitmap_ok=0
  fi
done
((bitmap_ok)) && ok "bitmaps 200..204 are resources/*.bmp byte for byte"
if [ -n "${res_off[9:100]:-}" ]; then
  accel=$(tail -c +$((res_off[9:100] + 1)) "$RES" | head -c "${res_size[9:100]}" | od -An -tx1 | tr -d ' \n')
  # One entry: flags 0x93 (virtual key, no invert, Alt, last), key 0x0D, command 101.
  if [ "$accel" = 93000d0065000000 ]; then
    ok "accelerator table 100: flags 0x93 key 0x0D command 101"
  else
    fail "accelerator table 100 holds $accel, expected 93000d0065000000"
  fi
else
  fail "accelerator table 100 missing"
fi
