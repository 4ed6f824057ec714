# The one rule that says which sources are platform layers: files named terminfo_* (the terminal's
# description), sdl_* (the sound card) and posix_* (the process, the terminal's writer, files).
# Every other source is platform-free logic, which the tests drive and the web page compiles.
set(TALVERIN_PLATFORM_FILE "^(terminfo|sdl|posix)_")

# The .cpp files of `dir` under `root`: the platform-free ones in `logic_out`, the platform
# layers in `platform_out`.
function(talverin_folder_sources root dir logic_out platform_out)
  file(GLOB all CONFIGURE_DEPENDS ${root}/${dir}/*.cpp)
  set(logic)
  set(platform)
  foreach(f ${all})
    get_filename_component(base ${f} NAME)
    if(base MATCHES "${TALVERIN_PLATFORM_FILE}")
      list(APPEND platform ${f})
    else()
      list(APPEND logic ${f})
    endif()
  endforeach()
  set(${logic_out} ${logic} PARENT_SCOPE)
  set(${platform_out} ${platform} PARENT_SCOPE)
endfunction()
