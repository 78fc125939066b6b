# Names a build of the page and writes the name into its index.html and
# sw.js: `cmake -DPAGE_DIR=web -DSITE_DIR=site -P stamp_site.cmake`, run by
# the build after every change to a file of the page. The name is the start
# of a SHA-256 over every file the page loads, so the same files always get
# the same name and changed ones a new one. The page asks for its built
# files under that name (page.js?v=NAME), its modules through the import
# map in index.html, and the service worker keeps a copy of them for good
# under it. The page's modules are the site's JavaScript files but the
# program's runtime (morvilka.js) and the service worker.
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
set(module_names "")
foreach(module IN LISTS modules)
  list(APPEND imports "\"./${module}\": \"./${module}?v=${build_name}\"")
  list(APPEND module_names "'${module}'")
endforeach()
list(JOIN imports ", " imports)
list(JOIN module_names ", " module_names)
foreach(file IN LISTS page_templates)
  file(READ "${PAGE_DIR}/${file}" text)
  string(REPLACE "@MORVILKA_BUILD@" "${build_name}" text "${text}")
  string(REPLACE "@MORVILKA_IMPORTS@" "${imports}" text "${text}")
  string(REPLACE "@MORVILKA_MODULES@" "${module_names}" text "${text}")
  file(WRITE "${SITE_DIR}/${file}" "${text}")
endforeach()
