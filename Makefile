# The two commands of the README. Both install missing Debian packages first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps clean

# Builds and runs the program on the example script.
run: build
	./$(BUILD)/bin/orx-run examples/hello.orx

# Builds and runs every test (under a virtual display and a private session bus).
test: build
	cd $(BUILD) && xvfb-run -a dbus-run-session -- ctest --output-on-failure -j $(JOBS)

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

deps:
	bash tools/install-deps.sh

clean:
	rm -rf $(BUILD)
