# What the Windows form links and runs at build time, in a cross build:
# - the libraries that scripts/windows-deps.sh built for Windows, under
#   SORN_WINDOWS_DEPS (its folder's prefix/), as the targets the rest of the
#   build names;
# - the build-time generators, which run on the build machine, from a native
#   build's bin/ folder (SORN_HOST_TOOLS).
set(SORN_WINDOWS_DEPS "$ENV{HOME}/.cache/sorn/windows-deps/prefix" CACHE PATH
    "Prefix of the libraries built for Windows by scripts/windows-deps.sh")
set(SORN_HOST_TOOLS "" CACHE PATH "bin/ folder of a native build (embed_assets, embed_icon)")

if(NOT EXISTS ${SORN_WINDOWS_DEPS}/stamp)
  message(FATAL_ERROR "No Windows libraries in ${SORN_WINDOWS_DEPS}: run scripts/windows-deps.sh")
endif()

function(sorn_windows_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${SORN_WINDOWS_DEPS}/lib/${file}
    INTERFACE_INCLUDE_DIRECTORIES ${SORN_WINDOWS_DEPS}/include
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

sorn_windows_library(sorn_brotlicommon libbrotlicommon-static.a)
sorn_windows_library(PkgConfig::BROTLIDEC libbrotlidec-static.a sorn_brotlicommon)
sorn_windows_library(sorn_zlib libz.a)
sorn_windows_library(PkgConfig::LIBPNG libpng16.a sorn_zlib)
sorn_windows_library(PkgConfig::PCRE2 libpcre2-8.a)
sorn_windows_library(PkgConfig::LIBIDN2 libidn2.a)
# Linked in, not imported from a DLL.
set_property(TARGET PkgConfig::PCRE2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${SORN_WINDOWS_DEPS}/include)

sorn_windows_library(GTest::gtest libgtest.a)
sorn_windows_library(GTest::gmock libgmock.a GTest::gtest)
sorn_windows_library(GTest::gtest_main libgtest_main.a GTest::gtest)

foreach(tool IN ITEMS embed_assets embed_icon)
  if(NOT EXISTS ${SORN_HOST_TOOLS}/${tool})
    message(FATAL_ERROR "No ${tool} in SORN_HOST_TOOLS (${SORN_HOST_TOOLS}): build Sorn natively "
                        "first and name its bin/ folder")
  endif()
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${SORN_HOST_TOOLS}/${tool})
endforeach()

# Tests run under Wine, in a prefix inside the build folder.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/windows-wine.sh
      ${PROJECT_BINARY_DIR}/wineprefix)
endif()
