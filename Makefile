JOBS ?= $(shell nproc)
SOURCES = $(shell find src standin tests bench -name '*.cpp' -o -name '*.h')

TARGETS = build run test sanitize bench format check-format tidy clean

# A goal that names a folder, such as tests, would otherwise pass as done with nothing to do.
UNKNOWN = $(filter-out $(TARGETS),$(MAKECMDGOALS))
ifneq ($(UNKNOWN),)
LISTED = $(subst $() ,$(comma) ,$(strip $(1)))
comma = ,
$(error the Makefile has no target$(if $(word 2,$(UNKNOWN)),s) $(call LISTED,$(UNKNOWN)); its \
  targets are $(call LISTED,$(TARGETS)), and make alone runs build)
endif

.PHONY: $(TARGETS)

build:
	@scripts/install-packages build
	cmake --preset default --log-level=WARNING
	cmake --build --preset default --target catalog-host

run: build
	build/catalog-host --home build/home --model examples/rig.lisp examples/menu.lisp
	build/catalog-host --home build/home --model examples/rig.lisp examples/scripts/edges.lisp

test: build
	cmake --build --preset default
	ctest --preset default --parallel $(JOBS)

sanitize:
	@scripts/install-packages build
	cmake --preset sanitize --log-level=WARNING
	cmake --build --preset sanitize
	ctest --preset sanitize --parallel $(JOBS)

bench: build
	cmake --build --preset default --target catalog-bench
	build/catalog-bench

format:
	@scripts/install-packages format
	@clang-format-14 -i $(SOURCES)

check-format:
	@scripts/install-packages format
	@clang-format-14 --dry-run --Werror $(SOURCES)

# Prints nothing where nothing is found; scripts/tidy builds first.
tidy:
	@scripts/install-packages tidy
	@scripts/tidy $(JOBS)

clean:
	rm -rf build
