# Installs the browser tests' npm packages, exactly as locked, into a folder
# of the build (never the sources), unless that lock is installed already.
# No package's install script runs, so nothing downloads a browser.
#   cmake -DSOURCE=<folder of package.json> -DINTO=<folder> -P install_packages.cmake
file(MAKE_DIRECTORY ${INTO})
file(SHA256 ${SOURCE}/package-lock.json wanted)
set(stamp ${INTO}/installed-lock.sha256)
if(EXISTS ${stamp} AND EXISTS ${INTO}/node_modules/playwright-core/package.json)
  file(READ ${stamp} installed)
  if(installed STREQUAL wanted)
    return()
  endif()
endif()
find_program(NPM npm)
if(NOT NPM)
  message(FATAL_ERROR "npm is missing (scripts/setup.sh installs it)")
endif()
configure_file(${SOURCE}/package.json ${INTO}/package.json COPYONLY)
configure_file(${SOURCE}/package-lock.json ${INTO}/package-lock.json COPYONLY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
    ${NPM} ci --ignore-scripts --no-audit --no-fund
  WORKING_DIRECTORY ${INTO} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm ci failed in ${INTO}")
endif()
file(WRITE ${stamp} ${wanted})
