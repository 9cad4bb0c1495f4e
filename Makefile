# The two set-up commands of the README, and the few more the developers use.
#   make run            install what the show needs if missing, build, launch the invitation
#   make test           install what is missing (the capture's and the test tools too), build,
#                       run the whole suite headless
#   make assets         regenerate every file in assets/ from its source in tools/
#   make bench          run the frame benchmark under a virtual X server
#   make bench-live     the live show's CPU and frame intervals beside an empty loop's (about
#                       10 minutes); PAIRS=, HOLD_INFO= and CPUS= (a taskset list) change it
#   make test-sanitize  the suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
#   make package        the Debian source package, the Debian packages built from it (with their
#                       .changes and .buildinfo) and the portable archive, in build/
#   make package-trixie the Debian 13 packages, built from the same source in a trixie root
#                       (build-trixie/, as root)
#   make package-arm64  the Debian packages cross-built for arm64 in a root of their own
#                       (build-arm64/, as root), and the show played there under qemu-user
#   make test-release   the release's slow checks: lintian on every .changes, hardening-check on
#                       every shipped program, two whole builds compared, the source package
#                       built from its .dsc in a fresh Debian 12 root and its autopkgtest, the
#                       arm64 packages, every package on fresh Debian 12 and 13 roots, and the
#                       README's first commands on bare roots (root, network, several minutes)
#   make test-trixie    the README's two commands, make run and make test, in a fresh Debian 13
#                       root on a clone of the last commit (root, network, about ten minutes)
#   make windows        cross-build the Windows form and pack its zip (build-windows/)
#   make test-windows   run the zip's executable under Wine, checked as the end-to-end cases are
#   make test-windows-reproducible  make the zip twice, the second time from nothing, and compare
#   make pictures       render the README's pictures and its animated preview into docs/pictures/
#   make video          record the show for upload: build/quorel-invitation-2160p60.mp4, 3840x2160
#                       exact, High 4:4:4, and build/quorel-invitation-1080p60.mp4, High 4:2:0,
#                       which every player takes; SIZE=, FPS=, HOLD=, NOW=, SCALE=, OUT= and
#                       PLAYABLE= change them
#   make test-video     make video, then play its 1080p file in headless Firefox and Chromium
#   make bench-capture  time the capture: .mkv and .mp4 at 1920x1080, .mp4 at 3840x2160 exact
#   make format         lay out every C++ file by .clang-format; make format-check lists those
#                       that differ and fails

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
TRIXIE_BUILD ?= build-trixie
ARM64_BUILD ?= build-arm64
DSC_BUILD  ?= build-dsc
JOBS       ?= $(shell nproc)
# One private X server for the whole run (tests/with-display starts it, as every test does that
# finds no display): it never resets, so a test connecting as another leaves always finds it.
XVFB       := $(CURDIR)/tests/with-display --private
# Configured without rule messages, so an up-to-date build prints nothing.
CONFIGURE   = cmake -S . -B $(1) -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=OFF $(2) >/dev/null
COMPILE     = $(MAKE) -s --no-print-directory -C $(1) -j$(JOBS) $(2)

WIN_BUILD  ?= build-windows
WIN_SHOW    = $(WIN_BUILD)/show
# The cross build runs the embed tool and the logo generator of the native build, and uses the
# committed assets.
WIN_CONFIGURE = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
  -DQUOREL_WINDOWS_DEPS=$(abspath $(WIN_BUILD))/deps -DQUOREL_HOST_EMBED=$(abspath $(BUILD))/quorel-embed \
  -DQUOREL_HOST_LOGO=$(abspath $(BUILD))/tools/logo/quorel-logo -DCMAKE_BUILD_TYPE=Release
WIN_VERSION = $$(cat $(WIN_SHOW)/version.txt)
WIN_ZIP     = $(WIN_BUILD)/quorel-invitation-$(WIN_VERSION)-windows-x64.zip

# The Debian packages: the source package from the tree, then dpkg-buildpackage from it alone.
DEBIAN_SOURCE = scripts/release/build-debian source $(1)
DEBIAN_BINARY = scripts/release/build-debian binary --jobs $(JOBS) \
  $(1)/quorel-invitation_$$(dpkg-parsechangelog -SVersion).dsc $(1)

.PHONY: run test assets bench bench-live test-sanitize package package-trixie package-arm64 test-release test-trixie \
  windows test-windows test-windows-reproducible pictures video test-video bench-capture format format-check

run:
	@scripts/install-deps
	@[ -f $(BUILD)/CMakeCache.txt ] || $(call CONFIGURE,$(BUILD),-DQUOREL_TESTS=OFF)
	@$(call COMPILE,$(BUILD))
	@$(BUILD)/quorel-invitation

# Configured afresh with the tests: a build folder first made by `make run` has left them out.
# A suite that finds no test at all fails.
test:
	@scripts/install-deps --test
	@$(call CONFIGURE,$(BUILD),-DQUOREL_TESTS=ON)
	@$(call COMPILE,$(BUILD))
	@cd $(BUILD) && ALSOFT_DRIVERS=null $(XVFB) ctest --output-on-failure --no-tests=error -j2

assets:
	@scripts/install-deps --test
	@[ -f $(BUILD)/CMakeCache.txt ] || $(call CONFIGURE,$(BUILD))
	@$(call COMPILE,$(BUILD),assets)

bench:
	@scripts/install-deps --test
	@$(call CONFIGURE,$(BUILD))
	@$(call COMPILE,$(BUILD),frame_bench)
	@ALSOFT_DRIVERS=null $(XVFB) $(BUILD)/bench/frame_bench

# Real time on private X servers, the sound captured: each run plays the whole show. On a shared
# machine give it a few cores of its own (CPUS=4-7).
PAIRS ?= 3
HOLD_INFO ?= 10
CPUS ?=
bench-live:
	@scripts/install-deps --test
	@$(call CONFIGURE,$(BUILD))
	@$(call COMPILE,$(BUILD),quorel-invitation floor_loop swap_clock)
	@$(if $(CPUS),taskset -c $(CPUS)) scripts/python bench/live_cost.py --show $(BUILD)/quorel-invitation \
	  --floor $(BUILD)/bench/floor_loop --shim $(BUILD)/bench/libswap_clock.so --assets assets \
	  --work $(BUILD)/bench-live --pairs $(PAIRS) --hold $(HOLD_INFO)

test-sanitize:
	@scripts/install-deps --test
	@[ -f $(SAN_BUILD)/CMakeCache.txt ] || $(call CONFIGURE,$(SAN_BUILD),-DQUOREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
	@$(call COMPILE,$(SAN_BUILD))
	@scripts/test-sanitize $(SAN_BUILD)

package:
	@scripts/install-deps --package
	@$(call CONFIGURE,$(BUILD),-DQUOREL_TESTS=OFF)
	@$(call COMPILE,$(BUILD))
	@$(call DEBIAN_SOURCE,$(BUILD))
	@$(call DEBIAN_BINARY,$(BUILD))
	@scripts/release/make-portable --build $(BUILD) --jobs $(JOBS)

package-trixie:
	@scripts/install-deps --release
	@scripts/release/package-trixie $(TRIXIE_BUILD) $(JOBS)

package-arm64:
	@scripts/install-deps --release
	@scripts/release/package-arm64 $(ARM64_BUILD) $(JOBS)

# Makes every package afresh (Debian 12 and 13, arm64), checks the .changes with lintian and
# every shipped program with hardening-check, builds and packs twice more in fresh folders and
# compares the files, builds the source package from its .dsc alone in a fresh Debian 12 root
# and runs its autopkgtest there, then plays the show from each package on a debootstrap'd root
# of its own suite, and runs the README's Set-up commands on bare Debian 12 and 13 roots up to
# the prompt.
test-release:
	@scripts/install-deps --release
	@$(call CONFIGURE,$(BUILD))
	@$(call COMPILE,$(BUILD))
	@$(call DEBIAN_SOURCE,$(BUILD))
	@$(call DEBIAN_BINARY,$(BUILD))
	@scripts/release/make-portable --build $(BUILD) --jobs $(JOBS)
	@scripts/python tests/release/check_deb.py --version $$(cat $(BUILD)/packaging/version.txt) \
	  --changes $(BUILD)/quorel-invitation_$$(dpkg-parsechangelog -SVersion)_amd64.changes
	@scripts/release/package-trixie $(TRIXIE_BUILD) $(JOBS)
	@scripts/release/package-arm64 $(ARM64_BUILD) $(JOBS)
	@scripts/python tests/release/check_hardening.py --build $(BUILD) --trixie $(TRIXIE_BUILD) \
	  --arm64 $(ARM64_BUILD)
	@scripts/python tests/release/reproducible.py --work $(BUILD)/reproducible --jobs $(JOBS)
	@scripts/python tests/release/source_build.py --dsc $(BUILD)/quorel-invitation_$$(dpkg-parsechangelog -SVersion).dsc \
	  --work $(DSC_BUILD) --jobs $(JOBS)
	@scripts/python tests/release/clean_roots.py --build $(BUILD) --trixie $(TRIXIE_BUILD) \
	  --work $(BUILD)/clean-roots
	@scripts/python tests/release/first_steps.py --work $(BUILD)/first-steps
	@scripts/python tests/release/first_steps.py --work $(BUILD)/first-steps-trixie --suite trixie

# make run is seen to reach the prompt on an X server of this machine's, then left with Escape;
# the root and its logs are in $(BUILD)/readme-trixie.
test-trixie:
	@scripts/install-deps --release
	@/usr/bin/python3 tests/release/readme_commands.py --suite trixie --work $(BUILD)/readme-trixie --jobs $(JOBS)

# SFML and its libraries are built once into $(WIN_BUILD)/deps; later runs rebuild only the show.
# The zip's entries are dated by the last commit; OpenAL Soft's source archive lands beside it.
windows:
	@scripts/install-deps --windows
	@scripts/windows/build-deps $(WIN_BUILD)
	@[ -f $(BUILD)/CMakeCache.txt ] || $(call CONFIGURE,$(BUILD),-DQUOREL_TESTS=OFF)
	@$(call COMPILE,$(BUILD),quorel-embed quorel-logo)
	@$(call CONFIGURE,$(WIN_SHOW),$(WIN_CONFIGURE))
	@$(call COMPILE,$(WIN_SHOW))
	@SOURCE_DATE_EPOCH=$$(git log -1 --format=%ct) scripts/windows/pack-zip --build $(WIN_SHOW) \
	  --deps $(WIN_BUILD)/deps --version "$(WIN_VERSION)" --output $(WIN_ZIP)

# Not part of `make test`: it needs Wine, a fresh Wine prefix and a few minutes. The zip's form
# and the executable's resources are checked first.
test-windows: windows
	@scripts/install-deps --test --windows
	@scripts/python tests/windows/check_zip.py --zip $(WIN_ZIP) --build $(WIN_SHOW) \
	  --deps $(WIN_BUILD)/deps --source .
	@scripts/python tests/windows/run_wine.py --zip $(WIN_ZIP) --assets assets --work $(WIN_BUILD)/test

# The zip of `make windows`, then the same made again in a fresh folder (its sources fetched and
# its libraries built anew, about 2.5 minutes): both must be the same bytes, as must the OpenAL
# Soft source archives.
test-windows-reproducible: windows
	@scripts/python tests/windows/check_reproducible.py --first $(WIN_BUILD) \
	  --second $(WIN_BUILD)/reproduce --build $(BUILD)

# The countdown as it ran on the day before the event, read from the show's own constants, for
# the capture's --now: the information screen then reads "that's in 86360 seconds!" at 40 s.
# Worked out only where a recipe uses it: a bare system has no Python until install-deps runs.
DAY_BEFORE  = $(shell /usr/bin/python3 scripts/release/show_facts.py day-before-event)

# The README's pictures, each named with the show time of its frame ("prompt": the Fullscreen?
# screen), and the animated preview at its top: the end of the title, the hello crawl and the raster
# bars, from a lossless capture, at 25 frames a second (whole centiseconds for GIF's delays).
PICTURES_AT  := prompt,word-reveal=0.50,refusal=5.90,event-title=31.00,hello=33.70,raster-bars=34.80,greetings=36.00,info=40.00
PREVIEW_FROM := 29.6
PREVIEW_FOR  := 6.0
CAPTURE      := $(BUILD)/quorel-capture --headless

pictures:
	@scripts/install-deps --capture
	@[ -f $(BUILD)/CMakeCache.txt ] || $(call CONFIGURE,$(BUILD),-DQUOREL_TESTS=OFF)
	@$(call COMPILE,$(BUILD),quorel-capture)
	@$(CAPTURE) --stills docs/pictures --size 800x600 --now $(DAY_BEFORE) --at $(PICTURES_AT)
	@$(CAPTURE) --force --size 800x600 --hold 0 --now $(DAY_BEFORE) $(BUILD)/preview.mkv
	@ffmpeg -v error -y -ss $(PREVIEW_FROM) -t $(PREVIEW_FOR) -i $(BUILD)/preview.mkv -an -vf \
	    "fps=25,split[a][b];[a]palettegen=stats_mode=full:reserve_transparent=0[p];[b][p]paletteuse=dither=none" \
	    -loop 0 -f gif $(BUILD)/preview.gif
	@mv $(BUILD)/preview.gif docs/pictures/preview.gif && rm $(BUILD)/preview.mkv
	@echo "docs/pictures/preview.gif: $$(du -k docs/pictures/preview.gif | cut -f1) KB"

# For upload: 3840x2160, every canvas pixel 3x3 (the sharpest a video site keeps of pixel art),
# H.264 High 4:4:4. Beside it, for people who download and play it (Firefox, phones, hardware
# decoders take no 4:4:4): the same frames and the same sound made into 1920x1080 H.264 High
# 4:2:0 (level 4.2, which every player of the last decade takes), from the master itself.
# Both are remade each time (--force, ffmpeg -y); NOW= defaults to a day before the event.
SIZE     ?= 3840x2160
FPS      ?= 60
HOLD     ?= 5
SCALE    ?=
NOW      ?= $(DAY_BEFORE)
OUT      ?= $(BUILD)/quorel-invitation-2160p60.mp4
PLAYABLE ?= $(BUILD)/quorel-invitation-1080p60.mp4

video:
	@scripts/install-deps --capture
	@[ -f $(BUILD)/CMakeCache.txt ] || $(call CONFIGURE,$(BUILD),-DQUOREL_TESTS=OFF)
	@$(call COMPILE,$(BUILD),quorel-capture)
	@$(CAPTURE) --force --size $(SIZE) --fps $(FPS) --hold $(HOLD) $(if $(SCALE),--scale $(SCALE)) \
	    --now $(NOW) $(OUT)
	@scripts/playable-video $(OUT) $(PLAYABLE)

# The playable file played in headless Firefox and Chromium: at chosen show times each browser's
# picture, drawn from its <video> onto a canvas, must be the frame ffmpeg decodes there.
test-video: video
	@scripts/install-deps --capture --browsers
	@scripts/python tests/video/check_browsers.py --video $(PLAYABLE) --work $(BUILD)/test-video

bench-capture:
	@scripts/install-deps --capture
	@[ -f $(BUILD)/CMakeCache.txt ] || $(call CONFIGURE,$(BUILD),-DQUOREL_TESTS=OFF)
	@$(call COMPILE,$(BUILD),quorel-capture)
	@bench/capture-bench $(BUILD)/quorel-capture $(BUILD)/bench-capture

format:
	@scripts/format

format-check:
	@scripts/format --check
