# Writes the page into PAGE_DIR from PAGE_SOURCE (app/web), beside the linked voltlift.js,
# voltlift.wasm and voltlift.data. The build's version is a hash of every file the page is made
# of; index.html and the service worker carry it, so a new build gets a cache of its own (and the
# old one is deleted) while an unchanged one keeps what phones already hold.
#
#   cmake -DPAGE_SOURCE=app/web -DPAGE_DIR=build/web/web -P cmake/web_page.cmake
foreach(var PAGE_SOURCE PAGE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "web_page.cmake needs -D${var}=...")
  endif()
endforeach()

# Copied as they are.
set(plain favicon.svg manifest.webmanifest audio_worklet.js icons/icon-192.png icons/icon-512.png
          icons/maskable-512.png icons/apple-touch-icon.png)
# Made by the link.
set(linked voltlift.js voltlift.wasm voltlift.data)
# With the version (and sizes) filled in.
set(templated index.html service-worker.js)

set(hashes "")
foreach(file IN LISTS plain templated)
  if(NOT EXISTS ${PAGE_SOURCE}/${file})
    message(FATAL_ERROR "The page's file ${PAGE_SOURCE}/${file} is missing")
  endif()
  file(SHA256 ${PAGE_SOURCE}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
endforeach()
foreach(file IN LISTS linked)
  if(NOT EXISTS ${PAGE_DIR}/${file})
    message(FATAL_ERROR "${PAGE_DIR}/${file} is missing: the link did not make it")
  endif()
  file(SHA256 ${PAGE_DIR}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 VOLTLIFT_PAGE_VERSION)

# The loading bar counts the program's bytes itself (the server may send them compressed).
file(SIZE ${PAGE_DIR}/voltlift.wasm VOLTLIFT_WASM_BYTES)
file(SIZE ${PAGE_DIR}/voltlift.data VOLTLIFT_DATA_BYTES)

# What the service worker keeps for playing offline: the page and everything it loads.
set(cached index.html ${linked} ${plain})
list(JOIN cached "', '" VOLTLIFT_PAGE_FILES)
set(VOLTLIFT_PAGE_FILES "'${VOLTLIFT_PAGE_FILES}'")

foreach(file IN LISTS plain)
  configure_file(${PAGE_SOURCE}/${file} ${PAGE_DIR}/${file} COPYONLY)
endforeach()
foreach(file IN LISTS templated)
  configure_file(${PAGE_SOURCE}/${file} ${PAGE_DIR}/${file} @ONLY)
endforeach()
file(TOUCH ${PAGE_DIR}/index.html ${PAGE_DIR}/service-worker.js)
