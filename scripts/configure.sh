# Sourced by the scripts that build: configure_build FOLDER [cmake options...] configures the
# build folder with the generator it was configured with before (Ninja for a new one), so a
# folder made with another generator is used as it is instead of stopping CMake.
configure_build() {
  local folder=$1
  shift
  local generator=Ninja
  if [ -f "$folder/CMakeCache.txt" ]; then
    generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$folder/CMakeCache.txt")
  fi
  cmake -S . -B "$folder" -G "$generator" "$@"
}
