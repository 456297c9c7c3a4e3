# The browser build (emcmake cmake ..., see scripts/web-build): the same layers, with
# the web backend in place of the SDL one. This file stands in for the
# native find_package block: it gives the libraries the layers link the
# same target names, made from what the browser build has.
#
#   SDL2::SDL2        nothing (the web backend talks to the page directly)
#   PkgConfig::GLES   WebGL 2 through emscripten's GLES 3 headers
#   PkgConfig::BULLET, box2d::box2d
#                     WebAssembly builds of Debian's sources (scripts/web-deps,
#                     installed in RS_WEB_DEPS)
#   glm::glm, nlohmann_json::nlohmann_json
#                     the system's header-only packages, through a folder
#                     holding only them (all of /usr/include would bring the
#                     host's C library headers)
set(RS_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Bullet and Box2D built for the browser")
set(RS_TESTS OFF CACHE BOOL "" FORCE)
set(RS_BENCH OFF CACHE BOOL "" FORCE)

set(RS_WEB_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${RS_WEB_HEADERS}")
foreach(entry glm nlohmann stb tiny_gltf.h)
  if(NOT EXISTS "${RS_WEB_HEADERS}/${entry}")
    file(CREATE_LINK "/usr/include/${entry}" "${RS_WEB_HEADERS}/${entry}" SYMBOLIC)
  endif()
endforeach()

add_library(rs_web_headers INTERFACE)
# The shim folder first: it provides <coroutine> over the library's
# experimental one.
target_include_directories(rs_web_headers SYSTEM INTERFACE "${PROJECT_SOURCE_DIR}/scripts/web/include" "${RS_WEB_HEADERS}")
# The engine reports bad data by exceptions it catches, so they stay on.
# WebAssembly's own exceptions: the packaged toolchain's frozen cache holds
# the libraries built for them (the "-except" variants). With -fexceptions
# (exceptions through JavaScript) every call that may unwind through a
# destructor goes out to a JavaScript trampoline and back, which about
# doubled the strike's frame time. (A new name for the setting, so build
# folders made with the old default take the new one.)
set(RS_WEB_EH -fwasm-exceptions CACHE STRING "How C++ exceptions are built: -fwasm-exceptions or -fexceptions")
target_compile_options(rs_web_headers INTERFACE -fcoroutines-ts -Wno-deprecated-experimental-coroutine ${RS_WEB_EH})
target_link_options(rs_web_headers INTERFACE ${RS_WEB_EH})
add_library(glm::glm ALIAS rs_web_headers)
add_library(nlohmann_json::nlohmann_json ALIAS rs_web_headers)

add_library(rs_web_gles INTERFACE)
target_link_options(rs_web_gles INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(PkgConfig::GLES ALIAS rs_web_gles)

add_library(rs_web_sdl INTERFACE)
add_library(SDL2::SDL2 ALIAS rs_web_sdl)

foreach(lib BulletDynamics BulletCollision LinearMath box2d)
  if(NOT EXISTS "${RS_WEB_DEPS}/lib/lib${lib}.a")
    message(FATAL_ERROR "${RS_WEB_DEPS}/lib/lib${lib}.a is missing: run scripts/web-deps")
  endif()
endforeach()
add_library(rs_web_bullet INTERFACE)
target_include_directories(rs_web_bullet SYSTEM INTERFACE "${RS_WEB_DEPS}/include/bullet")
target_link_libraries(rs_web_bullet INTERFACE
  "${RS_WEB_DEPS}/lib/libBulletDynamics.a" "${RS_WEB_DEPS}/lib/libBulletCollision.a" "${RS_WEB_DEPS}/lib/libLinearMath.a")
add_library(PkgConfig::BULLET ALIAS rs_web_bullet)
add_library(rs_web_box2d INTERFACE)
target_include_directories(rs_web_box2d SYSTEM INTERFACE "${RS_WEB_DEPS}/include")
target_link_libraries(rs_web_box2d INTERFACE "${RS_WEB_DEPS}/lib/libbox2d.a")
add_library(box2d::box2d ALIAS rs_web_box2d)

# The SDL backend stays out; the web one comes in.
set(RS_BACKEND_EXCLUDE "/platform/backend/sdl_[^/]*\\.cpp$")

option(RS_WEB_PROFILE "Keep function names in the WebAssembly for profilers" OFF)

# Link of the page's program: called once the executable exists.
function(rs_web_executable target)
  set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sEXPORTED_RUNTIME_METHODS=[FS,ENV,ccall]
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/scripts/web/page_options.js"
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/scripts/web/pre.js"
    # The content folder is packed beside the program, the default font at
    # the path the engine reads it from.
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${font}@${font}"
    "SHELL:--exclude-file *.blend")
  if(RS_WEB_PROFILE)
    target_link_options(${target} PRIVATE --profiling-funcs)
  endif()
  file(GLOB_RECURSE packed CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/web/pre.js"
    "${PROJECT_SOURCE_DIR}/scripts/web/page_options.js" ${packed})
endfunction()

# The engine's own tests compiled to WebAssembly and run under node
# (scripts/web-test runs them; not part of the page build): the layer's
# logic, physics on the WebAssembly Bullet and Box2D, saves and routines on
# this toolchain. Suites that need the desktop's SDL (window, sound device,
# offscreen pixels, SDL event translation), a shell or forked processes
# (death tests) stay native only.
set(RS_GTEST_SRC /usr/src/googletest/googletest)
if(EXISTS "${RS_GTEST_SRC}/src/gtest-all.cc")
  add_library(rs_wasm_gtest STATIC EXCLUDE_FROM_ALL "${RS_GTEST_SRC}/src/gtest-all.cc" "${RS_GTEST_SRC}/src/gtest_main.cc")
  target_include_directories(rs_wasm_gtest SYSTEM PUBLIC "${RS_GTEST_SRC}/include" PRIVATE "${RS_GTEST_SRC}")
  target_link_libraries(rs_wasm_gtest PUBLIC rs_web_headers)
  file(GLOB RS_WASM_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/platform/*.cpp)
  # The content watcher, the inspector's saving and the readers' FIFO,
  # device and folder cases are the desktop's: a page reads its packaged
  # files only, and node's file system cannot make or time those files as
  # the tests do.
  list(FILTER RS_WASM_TESTS EXCLUDE REGEX "/test_(audio|content_watcher|inspector_session|gl_context_restore|outside_files|render_effects|render_pixels|setup_script)\\.cpp$")
  # Files with death tests (a forked process), SDL calls or the offscreen
  # GL fixture (pixels read back from a desktop context) stay out too.
  foreach(file ${RS_WASM_TESTS})
    file(READ "${file}" text)
    if(text MATCHES "(EXPECT|ASSERT)_(EXIT|DEATH)|sdl_input\\.h|SDL_|offscreen_render_fixture\\.h")
      list(REMOVE_ITEM RS_WASM_TESTS "${file}")
    endif()
  endforeach()
  add_executable(platform_wasm_tests EXCLUDE_FROM_ALL ${RS_WASM_TESTS})
  target_include_directories(platform_wasm_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(platform_wasm_tests PRIVATE RS_TEST_DATA="${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(platform_wasm_tests PRIVATE platform rs_wasm_gtest)
  set_target_properties(platform_wasm_tests PROPERTIES SUFFIX ".js")
  target_link_options(platform_wasm_tests PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sWASM_ASYNC_COMPILATION=0)
endif()

# The strike benchmark compiled to WebAssembly and run under node (not part
# of the page build): the same frames as the desktop's bench_game_strike, so
# the two compare the same work without a browser's own costs, and
# `node --cpu-prof` profiles it (RS_WEB_PROFILE=ON keeps the function names).
# Environment variables reach it from node's (STRIKE_RUNS and the others).
function(rs_web_benchmarks)
  add_executable(bench_wasm_strike EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/bench_game_strike.cpp
    ${PROJECT_SOURCE_DIR}/tools/pinata_authoring.cpp)
  target_include_directories(bench_wasm_strike PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_wasm_strike PRIVATE ${RS_ALL_LAYERS} rs_web_bullet)
  set_target_properties(bench_wasm_strike PROPERTIES SUFFIX ".js")
  target_link_options(bench_wasm_strike PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sWASM_ASYNC_COMPILATION=0
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/scripts/web/node_env.js")
  if(RS_WEB_PROFILE)
    target_link_options(bench_wasm_strike PRIVATE --profiling-funcs)
  endif()
endfunction()
