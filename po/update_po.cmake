# Run by the update_po target: gathers kelvaro's sentences into kelvaro.pot again and merges them
# into each language's catalogue, keeping what is translated. The sentences are Say's and
# ToTranslate's first argument, and the rule of each refused escape.
set(po ${SOURCE_DIR}/po)
execute_process(
    COMMAND xgettext --keyword=Say:1 --keyword=SayCount:1,2 --keyword=ToTranslate:1 --keyword=Refused:4
            --from-code=UTF-8 --no-location --package-name=kelvaro
            --msgid-bugs-address=kelvaro@example.org -o ${po}/kelvaro.pot -f ${po}/POTFILES
    WORKING_DIRECTORY ${SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS ${po}/LINGUAS languages)
foreach(language IN LISTS languages)
    execute_process(COMMAND msgmerge -q --no-location --backup=off -U ${po}/${language}.po
                            ${po}/kelvaro.pot COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND msgattrib --no-obsolete -o ${po}/${language}.po ${po}/${language}.po
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
