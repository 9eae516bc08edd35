# How the program's code is built, for the image and for whatever times or tests that
# code (the benchmark tools include this file too): small, no C++ runtime, no
# exceptions. No -fdata-sections: with it GCC puts zeroed statics into .data$
# sections, which the image then carries as file bytes (64 KB for the split buffer).
set(VELMORA_PROGRAM_COMPILE_OPTIONS
    -Os -Wall -Wextra -Werror
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    -ffunction-sections -fno-ident
    # About 2 KB of the budget: every buffer on the stack is guarded.
    -fstack-protector-strong -D_FORTIFY_SOURCE=2)
# The stack guards' runtime, for every program that links code built so.
set(VELMORA_PROGRAM_CODE_LINK_OPTIONS -fstack-protector-strong)
# The image itself: a GUI program, no DLLs of the toolchain, no symbols, no time stamp.
set(VELMORA_PROGRAM_LINK_OPTIONS
    -mwindows -static -s -Wl,--gc-sections -Wl,--no-insert-timestamp ${VELMORA_PROGRAM_CODE_LINK_OPTIONS})

get_filename_component(VELMORA_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# A static library of the program's code (sources, or added later with
# target_sources), compiled as the image compiles it; what links it is built the
# ordinary way.
function(velmora_program_code_library name)
    add_library(${name} STATIC ${ARGN})
    target_compile_options(${name} PRIVATE ${VELMORA_PROGRAM_COMPILE_OPTIONS})
    target_link_libraries(${name} PUBLIC setupapi shell32 ole32)
    target_link_options(${name} INTERFACE ${VELMORA_PROGRAM_CODE_LINK_OPTIONS})
    target_include_directories(${name} PUBLIC ${VELMORA_SOURCE_ROOT})
endfunction()
