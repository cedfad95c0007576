# Installs the dashboard's npm packages, exactly as package-lock.json pins
# them (integrity checked, no install scripts run), into DEST.
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json DESTINATION ${DEST})
execute_process(
  COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts --prefer-offline
  WORKING_DIRECTORY ${DEST}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out
  TIMEOUT 600)
if(NOT status EQUAL 0)
  message(FATAL_ERROR
    "odu serve: npm could not install the dashboard's charting library "
    "(${SOURCE}/package-lock.json). The build needs the npm registry "
    "(or npm's cache) once; check that it is reachable.\n"
    "npm said (${status}):\n${out}")
endif()
foreach(output ${OUTPUTS})
  if(NOT EXISTS ${output})
    message(FATAL_ERROR "odu serve: npm installed no ${output}")
  endif()
  file(TOUCH ${output})
endforeach()
