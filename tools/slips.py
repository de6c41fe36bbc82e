#!/usr/bin/env python3
"""Measures how well the fast suite guards the show.

Each slip is one plausible mistake in the show's sources (a miscount, a
dropped rule, a typo in a table) or in its cost profile and the derivation
of its figures. The script copies the tree once, builds it once, and then
for each slip: applies it, rebuilds, runs every test that is not labelled
slow or window, and puts the file back. A slip that no test catches is a
hole in the suite.

A time slip changes only how long the show's code takes (an extra loop
pass, work done twice). The build derives the native build's cost table from
ADVERT.COM's counted runs, so such a slip moves the native clock with it:
it is "moved" when the derived table changed and the tests pass, caught
when a test fails, and missed when neither (the native clock kept the old
pace).

    tools/slips.py [--work DIR] [--only NAME ...] [--jobs N] [--exclude REGEX]

Prints one line a slip and a count at the end; exits 1 if any slip passed.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

# (name, file, text in the file, replacement[, "time"]). The text must
# occur once.
SLIPS = [
    # the main sequence
    ("zoom from 15 %", "sequence/show_main.cpp", "int16_t percent = 10;", "int16_t percent = 15;"),
    ("zoom in steps of 4 %", "sequence/show_main.cpp", "percent + 5)", "percent + 4)"),
    ("zoom stops short of 100 %", "sequence/show_main.cpp", "percent <= 100;", "percent < 100;"),
    ("palette one colour short", "sequence/show_main.cpp", "i < kPaletteColours;", "i + 1 < kPaletteColours;"),
    ("palette blue from green", "sequence/show_main.cpp", "entry[1], entry[2]);", "entry[1], entry[1]);"),
    ("scaled buffer not released", "sequence/show_main.cpp", "    platform::rt_free(descriptor.scaled);\n", ""),
    ("logo copy kept on failure", "sequence/show_main.cpp",
     "        platform::rt_free(descriptor.pixels);\n        picture_buffers_failed();",
     "        picture_buffers_failed();"),
    ("buffer failure exits 0", "sequence/show_main.cpp", "platform::rt_exit(1);", "platform::rt_exit(0);"),
    ("ends in mode 13h", "sequence/show_main.cpp", "set_video_mode(kTextMode);", "set_video_mode(kGraphicsMode);"),
    ("normal end reports 3", "sequence/show_main.cpp", "    set_video_mode(kTextMode);\n    return 0;",
     "    set_video_mode(kTextMode);\n    return 3;"),
    ("scaled buffer allocated short", "sequence/show_main.cpp",
     "descriptor.scaled = static_cast<uint8_t*>(platform::rt_calloc(descriptor.size, 1));",
     "descriptor.scaled = static_cast<uint8_t*>(platform::rt_calloc(descriptor.size - 1u, 1));"),
    ("the logo's width from the default", "sequence/show_main.cpp",
     "descriptor.width = logo_width();", "descriptor.width = kLogoWidth;"),
    # display services
    ("retrace on bit 0", "vga/display.cpp", "kRetraceBit = 0x08;", "kRetraceBit = 0x01;"),
    ("in_retrace answers 1", "vga/display.cpp",
     "return static_cast<uint16_t>(platform::port_in(kStatusPort) & kRetraceBit);",
     "return static_cast<uint16_t>((platform::port_in(kStatusPort) & kRetraceBit) >> 3);"),
    ("vga_present demands a colour display", "vga/display.cpp",
     "if (low_byte(regs.ax) == 0x1A) {", "if (low_byte(regs.ax) == 0x1A && low_byte(regs.bx) == 0x08) {"),
    ("font number in BL", "vga/display.cpp",
     "regs.bx = static_cast<uint16_t>(low_byte(font) << 8);", "regs.bx = low_byte(font);"),
    ("font pointer from DS", "vga/display.cpp", "font_ptr.segment = regs.es;", "font_ptr.segment = 0xC000;"),
    ("DAC green and blue swapped", "vga/display.cpp",
     "    platform::port_out(kDacData, low_byte(green));\n    platform::port_out(kDacData, low_byte(blue));",
     "    platform::port_out(kDacData, low_byte(blue));\n    platform::port_out(kDacData, low_byte(green));"),
    # frame-buffer primitives
    ("scale map tie keeps the slot", "vga/framebuffer.cpp", "if (e >= S) {", "if (e > S) {"),
    ("equal map one entry too many", "vga/framebuffer.cpp", "for (int16_t k = 0; k < S; ++k) {", "for (int16_t k = 0; k <= S; ++k) {"),
    ("scale copy one column over", "vga/framebuffer.cpp",
     "*dst++ = src[add16(base, static_cast<uint16_t>(CM[j]))];",
     "*dst++ = src[add16(base, static_cast<uint16_t>(CM[j] + (j > 0 ? 1 : 0)))];"),
    ("screen rows 319 apart", "vga/framebuffer.cpp",
     "d = add16(d, static_cast<uint16_t>(kScreenWidth));", "d = add16(d, static_cast<uint16_t>(kScreenWidth - 1));"),
    ("replace_pixel writes the old colour", "vga/framebuffer.cpp",
     "platform::far_write(kScreenSegment, p, low_byte(new_colour));",
     "platform::far_write(kScreenSegment, p, low_byte(new_colour | old_colour));"),
    ("scale map error term in 16 bits", "vga/framebuffer.cpp",
     "        int32_t e = 0;\n        int16_t j = 0;", "        int16_t e = 0;\n        int16_t j = 0;"),
    ("enlarging map lags a source", "vga/framebuffer.cpp", "while (e >= D) {", "while (e > D) {"),
    ("empty block drawn", "vga/framebuffer.cpp", "if (w <= 0 || h <= 0) {", "if (w < 0 || h < 0) {"),
    # the rasteriser
    ("gradient steps by 2", "vga/text_gradient.cpp", "colour = static_cast<uint8_t>(colour + 1u);",
     "colour = static_cast<uint8_t>(colour + 2u);"),
    ("ink and background swapped", "vga/text_gradient.cpp",
     "(bits & mask) != 0 ? colour : background;", "(bits & mask) != 0 ? background : colour;"),
    ("font test on the offset", "vga/text_gradient.cpp", "if (font_ptr.segment == 0) {", "if (font_ptr.offset == 0) {"),
    ("glyphs 15 bytes apart", "vga/text_gradient.cpp",
     "mul16(static_cast<uint16_t>(kGlyphRows), *code)", "mul16(static_cast<uint16_t>(kGlyphRows - 1), *code)"),
    # logo zoom
    ("zoom centred one column right", "effects/logo_zoom.cpp", "160 - sw / 2", "160 - (sw + 1) / 2"),
    ("zoom drawn from row 1", "effects/logo_zoom.cpp", "put_block(x, 0, sw, sh, descriptor->scaled);",
     "put_block(x, 1, sw, sh, descriptor->scaled);"),
    ("zoom height divided by 101", "effects/logo_zoom.cpp",
     "mul16(height, static_cast<uint16_t>(percent)) / 100u", "mul16(height, static_cast<uint16_t>(percent)) / 101u"),
    ("zoom rows sampled with the column map", "effects/logo_zoom.cpp",
     "row_map, descriptor->pixels", "column_map, descriptor->pixels"),
    # board list reveal
    ("first baseline 91", "effects/board_list.cpp", "kFirstBaseline = 90;", "kFirstBaseline = 91;"),
    ("fifteen sub-steps a line", "effects/board_list.cpp", "kSubSteps = 16;", "kSubSteps = 15;"),
    ("line pitch 17", "effects/board_list.cpp", "kLinePitch = 16;", "kLinePitch = 17;"),
    ("gradient from 97", "effects/board_list.cpp", "kForeground = 96;", "kForeground = 97;"),
    ("lines one column right", "effects/board_list.cpp", "kLeftEdge = 60;", "kLeftEdge = 61;"),
    ("rise one row low", "effects/board_list.cpp",
     "static_cast<int16_t>(baseline - r), kCopyWidth,", "static_cast<int16_t>(baseline - r + 1), kCopyWidth,"),
    ("two retrace waits a sub-step", "effects/board_list.cpp", "            wait_retrace();\n",
     "            wait_retrace();\n            wait_retrace();\n"),
    ("one retrace wait a line", "effects/board_list.cpp",
     "            wait_retrace();\n        }\n", "        }\n        wait_retrace();\n"),
    ("area code typo", "assets/default_advert.cpp", "\"Harbor Lights       (012)\"", "\"Harbor Lights       (021)\""),
    ("board name typo", "assets/default_advert.cpp", "\"Amber Meadow        (013)\"", "\"Amber Meadows       (013)\""),
    ("font 3 for the lines", "effects/board_list.cpp", "kRomFont8x16 = 6;", "kRomFont8x16 = 3;"),
    ("empty text asks for 0 bytes", "effects/board_list.cpp", "rt_calloc(n == 0 ? 1 : size, 1)", "rt_calloc(size, 1)"),
    ("longest text 512", "effects/board_list.cpp", "kLongestText = 511;", "kLongestText = 512;"),
    ("out of memory exits 0", "effects/board_list.cpp", "platform::rt_exit(1);", "platform::rt_exit(0);"),
    # fireworks
    ("rise reload 4", "effects/fireworks.cpp", "kRiseReload = 3;", "kRiseReload = 4;"),
    ("burst reload 5", "effects/fireworks.cpp", "kBurstReload = 6;", "kBurstReload = 5;"),
    ("flash from step 7", "effects/fireworks.cpp", "kFlashStep = 8;", "kFlashStep = 7;"),
    ("flash from 39", "effects/fireworks.cpp", "kFlashFullRed = 40;", "kFlashFullRed = 39;"),
    ("flash spacing 9", "effects/fireworks.cpp", "kFlashSpacing = 10;", "kFlashSpacing = 9;"),
    ("draws divided by 32768", "effects/fireworks.cpp", "* r / 32767 + offset", "* r / 32768 + offset"),
    ("16-bit product", "effects/fireworks.cpp",
     "static_cast<int32_t>(k) * r / 32767", "static_cast<int16_t>(static_cast<int32_t>(k) * r) / 32767"),
    ("delay drawn before the column", "effects/fireworks.cpp",
     "    rocket.x = random_value(220, 50);\n    rocket.y = kLaunchRow;\n    rocket.launch_delay = random_value(5000, 1);",
     "    rocket.launch_delay = random_value(5000, 1);\n    rocket.y = kLaunchRow;\n    rocket.x = random_value(220, 50);"),
    ("draw 32767 takes the first colour", "effects/fireworks.cpp", "k = kBurstColours - 1;", "k = 0;"),
    ("fade keeps the discarded colour", "effects/fireworks.cpp", "rocket.colour = kept;", "(void)kept;"),
    ("flash without the retrace test", "effects/fireworks.cpp",
     "*flash_level > 0 && in_retrace() != 0", "*flash_level > 0"),
    ("flash writes level 0", "effects/fireworks.cpp", "*flash_level > 0 && in_retrace()", "*flash_level >= 0 && in_retrace()"),
    ("flash tested while it waits", "effects/fireworks.cpp",
     "    if (*flash_wait != 0) {\n        --*flash_wait;\n    } else if (*flash_level > 0 && in_retrace() != 0) {",
     "    const bool retrace = in_retrace() != 0;\n    if (*flash_wait != 0) {\n        --*flash_wait;\n    } else if (*flash_level > 0 && retrace) {"),
    ("rocket 1 takes the first turn", "effects/fireworks.cpp", "    int16_t i = 0;\n    while", "    int16_t i = 1;\n    while"),
    ("rockets turn backwards", "effects/fireworks.cpp",
     "i = static_cast<int16_t>((i + 1) % kRockets);", "i = static_cast<int16_t>((i + 9) % kRockets);"),
    ("first move removes at row 200", "effects/fireworks.cpp", "if (rocket.y < kLaunchRow) {", "if (rocket.y <= kLaunchRow - 1 || rocket.y == kLaunchRow) {"),
    ("burst point keeps the rocket", "effects/fireworks.cpp",
     "        replace_pixel(rocket.x, rocket.y, 0, kRocketColour);\n        burst_rocket(i);",
     "        burst_rocket(i);"),
    ("rocket drawn over any colour", "effects/fireworks.cpp",
     "replace_pixel(rocket.x, rocket.y, kRocketColour, 0);\n    if",
     "platform::far_write(kScreenSegment, static_cast<uint16_t>(rocket.y * 320 + rocket.x), kRocketColour);\n    if"),
    ("fade expects the next colour", "effects/fireworks.cpp",
     "replace_pixel(particle.x, particle.y, 0, colour);", "replace_pixel(particle.x, particle.y, 0, static_cast<uint8_t>(colour + 1));"),
    ("particles start a row low", "effects/fireworks.cpp", "rocket.particles[p].y = rocket.y;", "rocket.particles[p].y = static_cast<int16_t>(rocket.y + 1);"),
    ("a key read per pass", "effects/fireworks.cpp", "    (void)platform::dos_read_char();\n}",
     "    (void)platform::dos_read_char();\n    (void)platform::dos_input_status();\n}"),
    ("zoom above 100 % held at 95 %", "effects/logo_zoom.cpp", "        percent = 100;", "        percent = 95;"),
    # the DOS runtime
    ("DOS lines end in LF alone", "dos/runtime_dos.cpp", 'write_stdout("\\r\\n", 2);', 'write_stdout("\\n", 1);'),
    # constant tables
    ("particle path typo", "effects/particle_tables.cpp",
     "{1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4},", "{1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 3, 4},"),
    ("particle 9 leaves particle 8's path", "effects/particle_tables.cpp",
     "    {-2, -2, -2, -2, -2, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4},\n};",
     "    {-2, -2, -2, -2, -2, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 3},\n};"),
    ("burst colour typo", "effects/particle_tables.cpp", "{64, 115, 131, 162, 50, 72}", "{64, 115, 131, 161, 50, 72}"),
    ("palette typo", "assets/default_advert.cpp", "0x3F, 0x3D, 0x00, 0x39, 0x36, 0x00,", "0x3F, 0x3D, 0x00, 0x39, 0x35, 0x00,"),
    ("palette last entry", "assets/default_advert.cpp", "0x2A, 0x00, 0x3F, 0x26, 0x00, 0x39", "0x2A, 0x00, 0x3F, 0x26, 0x00, 0x38"),
    # time: the show's code takes longer; the derived table follows it
    ("start-up zeroes its data twice", "dos/startup.S", "    rep stosb\n",
     "    rep stosb\n    movw $__bss_start, %di\n    movw $__bss_end, %cx\n    subw %di, %cx\n    rep stosb\n", "time"),
    ("zoom one step past 100 %", "sequence/show_main.cpp", "percent <= 100;", "percent <= 105;", "time"),
    ("an extra rand() in a launch", "effects/fireworks.cpp", "    rocket.rise_left = random_value(100, 50);\n}",
     "    rocket.rise_left = random_value(100, 50);\n    (void)platform::rt_rand();\n}", "time"),
    ("shrinking scale map one pass longer", "vga/framebuffer.cpp", "for (int32_t s = 0; s <= S; ++s) {",
     "for (int32_t s = 0; s <= S + 1; ++s) {", "time"),
    # the cost profile: how it reads the show's operations and charges them
    ("zoom maps over the width alone", "show_pc/cost_model.cpp",
     "part.add(kZoomMapEntry, int64_t{logo_width_} + logo_height_);", "part.add(kZoomMapEntry, int64_t{logo_width_});"),
    ("a block row 319 bytes on", "show_pc/cost_model.cpp",
     "o.offset == static_cast<uint16_t>(block_offset_ + 320);", "o.offset == static_cast<uint16_t>(block_offset_ + 319);"),
    ("zoom rows charged again", "show_pc/cost_model.cpp",
     "            --rows_left_;\n            charge.charged_with_first = true;", "            --rows_left_;"),
    ("the heap laid out twice", "show_pc/cost_model.cpp",
     "charge.own.add(kAllocateFirst, allocations_ == 0 ? 1 : 0);", "charge.own.add(kAllocateFirst, allocations_ <= 1 ? 1 : 0);"),
    ("logo copy of the new buffer's bytes", "show_pc/cost_model.cpp",
     "charge.before.add(kCopyPerByte, last_allocation_);", "charge.before.add(kCopyPerByte, o.size);"),
    ("releases not counted", "show_pc/cost_model.cpp", "    } else if (o.op == Op::release) {\n        ++releases_;\n    }", "    }"),
    ("empty zoom steps free", "show_pc/cost_model.cpp",
     "                add_zoom_step(charge.before, after, zoom_steps_[empty]);\n", ""),
    ("no start-up without a data block", "show_pc/cost_model.cpp", "if (before == Op::start && data_block_ > 0) {",
     "if (before == Op::start) {"),
    ("plain operations without their own code", "show_pc/show_costs.cpp",
     "own_units_[k] + byte_units_[k] * int64_t{o.size} +", "byte_units_[k] * int64_t{o.size} +"),
    ("a plain operation's gap from the pair after it", "show_pc/cost_model.h",
     "        before = last_;\n", "        before = operation.op;\n"),
    ("fraction dropped", "show_pc/show_costs.cpp", "    fraction_ = total % kCycle;", "    fraction_ = 0;"),
    ("a zoom step's rows one short", "show_pc/show_costs.cpp",
     "total += int64_t{charge.later_rows} * units(row);", "total += int64_t{charge.later_rows - 1} * units(row);"),
    ("later rows without their block", "show_pc/show_costs.cpp", "        row.add(own_figure(Routine::far_write_block), 1);\n", ""),
    ("unmeasured pairs free", "show_pc/show_costs.cpp",
     "unmeasured_pair ? int64_t{kOtherGap} * kCycle : value.units", "value.units"),
    # the derivation of its figures from ADVERT.COM
    ("the hardware's share counted as the show's", "tools/cost_derivation/derivation.cpp",
     "        return static_cast<int64_t>(end - entry) -\n               static_cast<int64_t>(emu::hardware_cycles(operation, run.cycles_per_ms));",
     "        return static_cast<int64_t>(end - entry);"),
    ("gaps from the data block's return", "tools/cost_derivation/derivation.cpp",
     "        if (!pending) {\n            return;  // the data block's address: no operation, its code lies in the gap\n        }\n        pending = false;\n        last_return = pc.cycles();",
     "        last_return = pc.cycles();\n        if (!pending) {\n            return;\n        }\n        pending = false;"),
    ("short memory's start-up pooled", "tools/cost_derivation/derivation.cpp",
     "        count_run(run, symbols, run.fills_in ? filling : counts);", "        count_run(run, symbols, counts);"),
    ("zoom column written as the row", "tools/cost_derivation/derivation.cpp",
     "        case kZoomColumn: return \"kZoomColumn\";", "        case kZoomColumn: return \"kZoomRow\";"),
    ("other logos stop at their first block", "tools/cost_derivation/derivation.cpp",
     "        other.stop_at = Op::status_read;", "        other.stop_at = Op::block;"),
    ("enough memory when short of it", "tools/cost_derivation/derivation.cpp",
     "(heap_start + s.heap_needed - 1) / 16);", "(heap_start + s.heap_needed + 15) / 16);"),
    ("figures rounded down", "tools/cost_derivation/derivation.cpp", "std::floor(value * kCycle + 0.5L)", "std::floor(value * kCycle)"),
]


def run(cmd, cwd, log):
    return subprocess.run(cmd, cwd=cwd, stdout=log, stderr=subprocess.STDOUT).returncode


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", default="/tmp/advert-slips")
    parser.add_argument("--only", nargs="*", default=None)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--exclude", help="a ctest -E pattern: measure the suite without those tests")
    args = parser.parse_args()

    src = os.path.join(args.work, "src")
    build = os.path.join(args.work, "build")
    os.makedirs(args.work, exist_ok=True)
    files = subprocess.run(["git", "ls-files"], cwd=here, capture_output=True, text=True,
                           check=True).stdout.split()
    for name in files:
        target = os.path.join(src, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if not os.path.exists(target) or open(os.path.join(here, name), "rb").read() != open(target, "rb").read():
            shutil.copy(os.path.join(here, name), target)  # a new mtime, so the build sees it

    log = open(os.path.join(args.work, "slips.log"), "w")
    jobs = str(args.jobs)
    # Without the web page, which every slip in the show would build again
    # and which only slow tests look at.
    if run(["cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
            "-DADVERT_WEB=OFF"], src, log) != 0 or \
            run(["cmake", "--build", build, "-j", jobs], src, log) != 0:
        sys.exit("slips: the unchanged tree does not build (see %s)" % log.name)
    # Everything but the tests that drive outside programs (slow) and the
    # window's under Xvfb (window), which look at the host, not the show.
    test = ["ctest", "--test-dir", build, "-LE", "slow|window", "-j", jobs, "--timeout", "120"]
    if args.exclude:
        test += ["-E", args.exclude]
    if run(test, src, log) != 0:
        sys.exit("slips: the unchanged tree fails its tests (see %s)" % log.name)

    table = os.path.join(build, "generated", "show_cost_table.cpp")
    unchanged_table = open(table).read()
    caught = missed = broken = moved = 0
    for name, path, old, new, *kind in SLIPS:
        if args.only and name not in args.only:
            continue
        time_slip = kind == ["time"]
        full = os.path.join(src, path)
        original = open(full).read()
        if original.count(old) != 1:
            print("?? %-40s its text is not in %s once" % (name, path))
            broken += 1
            continue
        start = time.time()
        try:
            open(full, "w").write(original.replace(old, new))
            print("== slip: %s" % name, file=log, flush=True)
            if run(["cmake", "--build", build, "-j", jobs], src, log) != 0:
                verdict, broken = "does not build", broken + 1
            elif run(test, src, log) != 0:
                verdict, caught = "caught", caught + 1
            elif time_slip and open(table).read() != unchanged_table:
                verdict, moved = "moved: the derived table follows it", moved + 1
            else:
                verdict, missed = "MISSED", missed + 1
        finally:
            open(full, "w").write(original)
            os.utime(full)
        print("%-6s %-40s %s (%.0f s)" % ("ok" if verdict == "caught" or verdict.startswith("moved") else "!!",
                                         name, verdict, time.time() - start), flush=True)
    run(["cmake", "--build", build, "-j", jobs], src, log)
    print("%d slips: %d caught, %d moved the native clock with them, %d missed, %d not applied or not built" %
          (caught + moved + missed + broken, caught, moved, missed, broken))
    sys.exit(1 if missed or broken else 0)


if __name__ == "__main__":
    main()
