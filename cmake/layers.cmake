# The libraries of the tree, lowest first. Each owns the files its patterns match (the first layer
# whose pattern matches a file owns it) and may include only from itself and the layers it names.
# The check below runs before anything is compiled, so an include that runs the wrong way fails
# the build instead of quietly tying two layers together.
set(CORVANE_LAYERS platform support net records pipeline engine shell options win32ui)

set(CORVANE_LAYER_platform_FILES platform/*)
set(CORVANE_LAYER_platform_USES "")

set(CORVANE_LAYER_support_FILES support/*)
set(CORVANE_LAYER_support_USES platform)

set(CORVANE_LAYER_net_FILES net/*)
set(CORVANE_LAYER_net_USES support platform)

# The records an update session shares with its download workers: the board, the cache, the
# manifest and the engine's texts. The workers (pipeline) write them; the session (engine) starts
# the workers, so the records sit below both.
set(CORVANE_LAYER_records_FILES engine/status_board.* engine/verification_cache.* engine/manifest.*
    engine/session_records.h engine/messages.h)
set(CORVANE_LAYER_records_USES net support platform)

set(CORVANE_LAYER_pipeline_FILES pipeline/*)
set(CORVANE_LAYER_pipeline_USES records net support platform)

set(CORVANE_LAYER_engine_FILES engine/*)
set(CORVANE_LAYER_engine_USES pipeline records net support platform)

# The window's decisions, which need no window system; the Windows-only half links on top.
set(CORVANE_LAYER_shell_FILES shell/*)
set(CORVANE_LAYER_shell_USES engine pipeline records net support platform)

set(CORVANE_LAYER_options_FILES options/*)
set(CORVANE_LAYER_options_USES support platform)

# What exists only on Windows (registry, dialogs) and the Windows tests' driver; built only there
# (platform/win32/CMakeLists.txt), on top of the portable layers.
set(CORVANE_LAYER_win32ui_FILES platform/win32/*)
set(CORVANE_LAYER_win32ui_USES options shell engine pipeline records net support platform)

# The files of one layer, relative to the source folder, sorted.
function(corvane_layer_files layer out)
  set(files "")
  foreach(pattern IN LISTS CORVANE_LAYER_${layer}_FILES)
    file(GLOB found RELATIVE ${CORVANE_SOURCE_ROOT} ${CORVANE_SOURCE_ROOT}/${pattern})
    list(APPEND files ${found})
  endforeach()
  # Files claimed by a lower layer stay there.
  foreach(lower IN LISTS CORVANE_LAYERS)
    if(lower STREQUAL layer)
      break()
    endif()
    foreach(pattern IN LISTS CORVANE_LAYER_${lower}_FILES)
      file(GLOB claimed RELATIVE ${CORVANE_SOURCE_ROOT} ${CORVANE_SOURCE_ROOT}/${pattern})
      if(claimed)
        list(REMOVE_ITEM files ${claimed})
      endif()
    endforeach()
  endforeach()
  list(FILTER files INCLUDE REGEX "\\.(h|cpp)$")
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
