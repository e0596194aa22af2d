# Front door of the project: make run | make test | make bench | make install [PREFIX=...]
BUILD   ?= build
RELEASE ?= build-release
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

PREFIX  ?= /usr/local

.PHONY: deps configure build run test bench install clean

deps:
	./tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/app/vantorix

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Installs the program, its samples, the menu entry, the icon and the type of *.vx2 files.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS) --target vx-bench
	./$(RELEASE)/bench/vx-bench

clean:
	rm -rf $(BUILD) $(RELEASE) build-asan
