# The libraries of the tree, lowest first. Each is a folder and may include only from itself and
# the layers it names.
# The check below runs before anything is compiled, so an include that runs the wrong way fails
# the build instead of quietly tying two layers together.
set(CORVANE_LAYERS platform support net records pipeline engine shell options tools win32ui)

# One folder a layer; each line names the layers below it that its files may include.
set(CORVANE_LAYER_platform_USES "")
set(CORVANE_LAYER_support_USES platform)
set(CORVANE_LAYER_net_USES support platform)
# The records an update session shares with its download workers (the board, the cache, the
# manifest, the session's parameters): the workers write them and the session starts the workers.
set(CORVANE_LAYER_records_USES net support platform)
set(CORVANE_LAYER_pipeline_USES records net support platform)
set(CORVANE_LAYER_engine_USES pipeline records net support platform)
# The window's decisions, which need no window system.
set(CORVANE_LAYER_shell_USES engine pipeline records net support platform)
set(CORVANE_LAYER_options_USES support platform)
# The command-line launcher and the release publisher.
set(CORVANE_LAYER_tools_USES shell options engine pipeline records net support platform)
# What exists only on Windows (the window, the dialog, the registry, OpenGL), built only there.
set(CORVANE_LAYER_win32ui_USES shell options engine pipeline records net support platform)

# The files of one layer (its folder, subfolders included), relative to the source folder, sorted.
function(corvane_layer_files layer out)
  file(GLOB_RECURSE files RELATIVE ${CORVANE_SOURCE_ROOT} ${CORVANE_SOURCE_ROOT}/${layer}/*)
  list(FILTER files INCLUDE REGEX "\\.(h|cpp)$")
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
