# Writes a small MIDI file with the renderer, renders it twice and compares the WAV files.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/content")

execute_process(COMMAND "${RENDER}" --write-demo-midi "${WORK}/phrase.mid" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not write the MIDI file (${rc})")
endif()

foreach(run a b)
    execute_process(COMMAND "${RENDER}" --midi "${WORK}/phrase.mid" --rate 48000 --block 333 --tempo 128
                            --tail 1 --out "${WORK}/${run}.wav" --quiet
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "render ${run} failed (${rc}): ${out}${err}")
    endif()
endforeach()

file(SIZE "${WORK}/a.wav" size)
if(size LESS 100000)
    message(FATAL_ERROR "render too short: ${size} bytes")
endif()
file(SHA256 "${WORK}/a.wav" hashA)
file(SHA256 "${WORK}/b.wav" hashB)
if(NOT hashA STREQUAL hashB)
    message(FATAL_ERROR "two renders of the same input differ")
endif()

# A bad argument and a missing file fail with one line and a non-zero exit.
execute_process(COMMAND "${RENDER}" --rate 1000 --demo --out "${WORK}/x.wav" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "rate")
    message(FATAL_ERROR "a bad rate was accepted: ${err}")
endif()
execute_process(COMMAND "${RENDER}" --midi "${WORK}/missing.mid" --out "${WORK}/x.wav" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "missing.mid")
    message(FATAL_ERROR "a missing MIDI file was accepted: ${err}")
endif()
