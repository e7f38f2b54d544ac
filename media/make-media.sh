#!/usr/bin/env bash
# Makes the program's own media from generated frames and tones (needs ffmpeg; the names are
# drawn with DejaVu Sans Bold when it is installed, else the videos are moving patterns only).
# The results are committed; run this again only to change them.
set -euo pipefail

out="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
size=320x240
rate=15

font=""
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
         "$(fc-match -f '%{file}' 'DejaVu Sans:bold' 2>/dev/null || true)"; do
    if [[ -n "$f" && -f "$f" ]]; then font="$f"; break; fi
done
filters="$(ffmpeg -hide_banner -filters 2>/dev/null || true)"
if [[ "$filters" != *" drawtext "* ]]; then
    font=""
fi

# drawtext filters for a title and a subtitle, or nothing without a font.
caption() {
    local title="$1" sub="$2" color="${3:-white}" border="${4:-black}"
    if [[ -z "$font" ]]; then
        echo "null"
        return
    fi
    echo "drawtext=fontfile=$font:text='$title':fontsize=36:fontcolor=$color:bordercolor=$border:borderw=2:x=(w-text_w)/2:y=(h-text_h)/2-18,drawtext=fontfile=$font:text='$sub':fontsize=16:fontcolor=$color:bordercolor=$border:borderw=1:x=(w-text_w)/2:y=(h/2)+26"
}

# Video: generated source, caption on top, ASF container with the wmv2 codec (no audio).
video() {
    local name="$1" seconds="$2" source="$3" filter="$4"
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$source" -t "$seconds" \
        -vf "$filter,format=yuv420p" -c:v wmv2 -b:v 300k -an -f asf "$out/$name"
}

video CALDRIN.wmv 5 \
    "gradients=size=$size:rate=$rate:n=3:c0=0x10224a:c1=0x4f86c6:c2=0x0b5d4a:speed=0.04" \
    "$(caption 'CALDRIN' 'Norvessa Ltda/ME')"
video Lumetra.wmv 4 "gradients=size=$size:rate=$rate:c0=0x1f3b73:c1=0x5fa8d3:speed=0.03" \
    "$(caption 'Lumetra' 'Informações de crédito')"
video Creditos.wmv 6 "mandelbrot=size=$size:rate=$rate" \
    "$(caption 'CALDRIN' 'Norvessa Ltda/ME - Créditos')"

# Short tones: a rising two-note chime for the start, a brief tick for the click.
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "sine=frequency=660:duration=0.35:sample_rate=22050" \
    -f lavfi -i "sine=frequency=880:duration=0.5:sample_rate=22050" \
    -filter_complex "[0][1]concat=n=2:v=0:a=1,afade=t=out:st=0.6:d=0.25,volume=0.6" \
    -ac 1 -c:a pcm_s16le "$out/Intro.wav"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "sine=frequency=1500:duration=0.06:sample_rate=22050" \
    -af "afade=t=out:st=0.02:d=0.04,volume=0.5" -ac 1 -c:a pcm_s16le "$out/Click.wav"

# Background picture of the main window: a soft gradient with the program's name.
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "gradients=size=800x600:c0=0xf4f7fb:c1=0xc9d9ec:x0=0:y0=0:x1=800:y1=600:nb_colors=2" \
    -frames:v 1 -vf "$(caption 'CALDRIN' 'Norvessa Ltda/ME' '0x7d97b8' '0xe8eef6')" "$out/Fundo.png"

ls -l "$out"
