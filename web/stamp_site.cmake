# Names a build of the page and writes the name into its index.html and
# sw.js: `cmake -DPAGE_DIR=web -DSITE_DIR=site -P stamp_site.cmake`, run by
# the build after every change to a file of the page. The name is the start
# of a SHA-256 over every file the page loads, so the same files always get
# the same name and changed ones a new one. The page asks for its built
# files under that name (page.js?v=NAME), its modules through the import
# map in index.html, and the service worker keeps a copy of them for good
# under it. The page's modules are the site's JavaScript files but the
# program's runtime (morvilka.js) and the service worker; among them is
# served.js, a plain script, which is asked for and kept the same way. The
# one script in index.html, the import map, is named in its
# Content-Security-Policy by its SHA-256.
# Every file of the site but the two that are written here: a file the
# page gains is named by the build without being listed.
set(page_templates index.html sw.js)
file(GLOB site_files LIST_DIRECTORIES false RELATIVE "${SITE_DIR}" "${SITE_DIR}/*")
list(REMOVE_ITEM site_files ${page_templates})
list(SORT site_files)
set(hashes "")
foreach(file IN LISTS site_files)
  file(SHA256 "${SITE_DIR}/${file}" hash)
  string(APPEND hashes "${file} ${hash}\n")
endforeach()
foreach(file IN LISTS page_templates)
  file(SHA256 "${PAGE_DIR}/${file}" hash)
  string(APPEND hashes "${file} ${hash}\n")
endforeach()
string(SHA256 build_hash "${hashes}")
string(SUBSTRING "${build_hash}" 0 16 build_name)
set(modules "")
foreach(file IN LISTS site_files)
  if(file MATCHES "\\.js$" AND NOT file STREQUAL "morvilka.js")
    list(APPEND modules "${file}")
  endif()
endforeach()
set(imports "")
set(file_hashes "")
foreach(module IN LISTS modules)
  list(APPEND imports "\"./${module}\": \"./${module}?v=${build_name}\"")
endforeach()
# Each file the page asks for under the build's name, with its SHA-256, for
# the service worker to keep only the very bytes of this build.
foreach(file IN LISTS modules ITEMS morvilka.js morvilka.wasm)
  file(SHA256 "${SITE_DIR}/${file}" hash)
  list(APPEND file_hashes "'${file}': '${hash}'")
endforeach()
list(JOIN imports ", " imports)
list(JOIN file_hashes ", " file_hashes)

# The 64 hex digits of a SHA-256 as base64, as a Content-Security-Policy
# names an inline script by its hash.
function(base64_of_hex hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" hex_length)
  set(encoded "")
  set(at 0)
  while(at LESS hex_length)
    math(EXPR left "${hex_length} - ${at}")
    set(take 6)
    if(left LESS 6)
      set(take ${left})
    endif()
    string(SUBSTRING "${hex}" ${at} ${take} group)
    math(EXPR padding "6 - ${take}")
    string(REPEAT "0" ${padding} zeros)
    math(EXPR value "0x${group}${zeros}")
    # Each two hex digits, a byte, give one more character beyond the first.
    math(EXPR characters "${take} / 2 + 1")
    set(shift 18)
    foreach(character RANGE 1 ${characters})
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 letter)
      string(APPEND encoded "${letter}")
      math(EXPR shift "${shift} - 6")
    endforeach()
    math(EXPR missing "4 - ${characters}")
    string(REPEAT "=" ${missing} pad)
    string(APPEND encoded "${pad}")
    math(EXPR at "${at} + ${take}")
  endwhile()
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

# The import map stands in index.html, the one script there: the policy
# allows it by its hash.
set(import_map "{ \"imports\": { ${imports} } }")
string(SHA256 import_map_hex "${import_map}")
base64_of_hex("${import_map_hex}" import_map_base64)

foreach(file IN LISTS page_templates)
  file(READ "${PAGE_DIR}/${file}" text)
  string(REPLACE "@MORVILKA_BUILD@" "${build_name}" text "${text}")
  string(REPLACE "@MORVILKA_IMPORT_MAP@" "${import_map}" text "${text}")
  string(REPLACE "@MORVILKA_IMPORT_MAP_HASH@" "sha256-${import_map_base64}" text "${text}")
  string(REPLACE "@MORVILKA_IMPORTS@" "${imports}" text "${text}")
  string(REPLACE "@MORVILKA_FILE_HASHES@" "${file_hashes}" text "${text}")
  file(WRITE "${SITE_DIR}/${file}" "${text}")
endforeach()
