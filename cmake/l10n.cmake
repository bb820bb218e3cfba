# Placeholder until the text generator lands: no generated sources.
set(MV_L10N_GENERATED_SOURCES "")
set(MV_L10N_INCLUDE_DIR ${PROJECT_BINARY_DIR})
add_custom_target(mv_l10n_generate)
