# The two commands of the README. Both install missing Debian packages first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test test-sanitize test-tsan test-fuzz build deps clean

# Every test suite runs under its own virtual display and private session bus. The display never
# resets: by default Xvfb resets whenever its last client leaves, and a test connecting at that
# moment is refused. A test that hangs fails after ten minutes (twenty under the sanitizers), well
# beyond the slowest (a finite-element script of the corpus: under a minute, and seven and a half
# minutes under the sanitizers, on a busy machine): the suite ends with the hung test named instead
# of running until whoever waits gives up.
XVFB_RUN = xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" dbus-run-session --
CTEST = ctest --output-on-failure -j $(JOBS) --timeout 600

# Builds and opens the gallery's tour (examples/tour.orx): with a display the program's window
# opens on it, and F5 starts the scene (closing the window ends the program with 1, which counts
# as success); without one the headless host runs the tour and prints what it measured.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./$(BUILD)/bin/orrikan examples/tour.orx; code=$$?; [ $$code -eq 0 ] || [ $$code -eq 1 ]; \
	else \
	  ./$(BUILD)/bin/orx-run examples/tour.orx; \
	fi

# Builds and runs every test (under a virtual display and a private session bus).
test: build
	cd $(BUILD) && $(XVFB_RUN) $(CTEST)

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of
# their own. Any report fails the test. The code under test is optimised a little, so that the
# suite stays quick; the tests' own code is not (tests/CMakeLists.txt), which makes it four times
# quicker to compile. Line tables are enough for the reports' stack traces. Only what the tests
# run is built (no benchmarks).
# The sanitizer does not follow the dynamic TLS of the OpenGL driver's modules: it keeps garbage
# ranges for them, and the leak check at exit then crashes reading one ("Tracer caught signal 11")
# in about one run of a graphics test in ten under load. It leaves dynamic TLS alone; static TLS,
# where our own thread-local data lives, is still scanned.
SANITIZE_BUILD ?= build-sanitize
# The long physics cases (grids of a hundred bodies settling for seconds, finite-element boxes
# coming to rest) check laws, not memory: the plain stage runs them, and the sanitizers see the
# same contact and finite-element code in the short cases of the suite (the threads tests run the
# grid scenes briefly). Under the sanitizers they took a third of the stage.
SANITIZE_SKIP = ^(Methods/GridSettling|Types/FELandingTest)\.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DORX_SANITIZE=ON -DORX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) $(XVFB_RUN) $(CTEST) --timeout 1200 -E '$(SANITIZE_SKIP)'

# The threaded tests (execution control, the external lock, the run thread, the synchronisation
# primitives, the graphics device's threading, the render thread drawing objects that script
# threads change or a run moves, and arrays registered while another thread enters them in the
# registry) built with ThreadSanitizer.
TSAN_BUILD ?= build-tsan
TSAN_PROGRAMS = orx_platform_tests orx_script_tests orx_execution_tests orx_platform_gfx_tests orx_scene_tests orx_render_view_tests orx_mechanics_tests
TSAN_TESTS = ^((EventTest|RecursiveMutexTest|WaitForAny.*Test|WaitableTimerTest|ExecutionControlTest|ExternalLockTest|ThreadingTest|RenderViewTest|FrameDrawingTest|FrameRunTest|ZoomToFitRunTest)\.|(DrawnObjectsTest|WorldCacheTest)\.ARenderThread|Grids/ContactThreadsTest\.|ContactThreadsSceneTest\.|WorkerPoolTest\.|RootContextTest\.ArraysRegisteredWhileAnotherThread)
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DORX_TSAN=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_PROGRAMS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/sanitize/tsan.supp" \
	  $(XVFB_RUN) $(CTEST) -R '$(TSAN_TESTS)'

# The fuzz targets (tests/fuzz) built with Clang as libFuzzer programs, with AddressSanitizer and
# UBSan through everything they link, in a build folder of their own; each is fuzzed from its seed
# corpus for a minute (FUZZ_SECONDS). A crash, a sanitizer report, a leak or a hang fails the step
# and leaves the input in $(FUZZ_BUILD)/tests/fuzz. Only the fuzz programs and what they link are
# built.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
test-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DORX_FUZZ=ON -DORX_FUZZ_SECONDS=$(FUZZ_SECONDS) \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target orx_fuzzers
	cd $(FUZZ_BUILD) && $(CTEST) -L fuzz

# Line tables are the debug information kept: enough for perf, gdb's backtraces and the crash
# reports' lines, and a fifth less to compile than whole debug information.
build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
	cmake --build $(BUILD) -j $(JOBS)

deps:
	bash tools/install-deps.sh

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
