#!/usr/bin/env bash
# make_test_logos.sh DIR: logos made the way people make them today, with
# ImageMagick's convert: gradients, antialiased text, drop shadows, a glow,
# an indexed 16-colour PNG and a grey one. Each is 160 x 64 or smaller, so
# that it fits every target. The same command gives the same pictures.
#
#   sunset.png    yellow-to-pink gradient text with a soft drop shadow, on
#                 a transparent background
#   sky.png       a sky-blue gradient background, white text with a dark
#                 outline, all opaque
#   chrome.png    a rainbow gradient bar with a radial glow and shadowed
#                 text, on transparent
#   indexed16.png the sunset drawn in 16 colours, an indexed PNG with its
#                 own PLTE (yellow text, dark blue, green shadow)
#   grey.png      a grey gradient with black text, a greyscale PNG
set -euo pipefail

out=${1:?usage: make_test_logos.sh DIR}
mkdir -p "$out"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[[ -f $font ]] || { echo "make_test_logos.sh: $font is missing (Debian: fonts-dejavu-core)" >&2; exit 1; }
# No dates or other chunks that change from run to run.
strip=(-define png:exclude-chunks=date,time -strip)

# Text in a gradient: the gradient drawn through the text's mask, with a
# blurred shadow below it.
convert -size 160x64 xc:none \
    \( -size 64x160 gradient:'#ffe600-#ff3fa4' -rotate -90 \) \
    \( -size 160x64 xc:black -font "$font" -pointsize 36 -fill white -gravity center \
       -annotate +0-3 'NORTH' \) \
    -delete 0 -alpha off -compose CopyOpacity -composite \
    \( +clone -background black -shadow 80x2+3+3 \) +swap -background none \
    -compose Over -layers merge +repage -crop 160x64+0+0 +repage \
    "${strip[@]}" "PNG32:$out/sunset.png"

# A sky background with white outlined text: opaque everywhere.
convert -size 160x64 gradient:'#bfe8ff-#1c6fd8' \
    -font "$font" -pointsize 38 -gravity center \
    -stroke '#0b2a55' -strokewidth 3 -annotate +0+0 'SKYNET' \
    -stroke none -fill white -annotate +0+0 'SKYNET' \
    "${strip[@]}" "PNG24:$out/sky.png"

# A rainbow bar with a glow behind and shadowed text.
convert -size 160x64 xc:none \
    \( -size 40x150 gradient: -rotate -90 \
       \( -size 1x1 xc:red xc:orange xc:yellow xc:lime xc:cyan xc:blue xc:magenta -append \
          -filter Triangle -resize 1x256! \) -clut \
       -alpha set -channel A -evaluate set 85% +channel \) \
    -gravity center -compose Over -composite \
    \( -size 160x64 radial-gradient:'#ffffffc0-#ffffff00' \) -compose Screen -composite \
    \( -size 160x64 xc:none -font "$font" -pointsize 30 -fill '#202020' \
       -annotate +2+2 'AURORA' -blur 0x1.5 \) -compose Over -composite \
    -font "$font" -pointsize 30 -fill '#fff6d0' -annotate +0+0 'AURORA' \
    "${strip[@]}" "PNG32:$out/chrome.png"

# The same kind of logo in 16 colours, as a paint program saves an
# indexed PNG: a dark blue plate, yellow text, a green shadow.
convert -size 160x64 xc:'#10206a' \
    -font "$font" -pointsize 40 -gravity center \
    -fill '#1f9a3a' -annotate +3+3 'NORTH' \
    -fill '#ffd21f' -annotate +0+0 'NORTH' \
    +dither -colors 16 "${strip[@]}" "PNG8:$out/indexed16.png"

# A grey gradient with black antialiased text.
convert -size 160x64 gradient:'#f0f0f0-#303030' \
    -font "$font" -pointsize 36 -gravity center -fill black -annotate +0+0 'GREY' \
    -colorspace Gray "${strip[@]}" "PNG8:$out/grey-tmp.png"
convert "$out/grey-tmp.png" -colorspace Gray -type Grayscale "${strip[@]}" "PNG:$out/grey.png"
rm -f "$out/grey-tmp.png"
