# SPDX-License-Identifier: GPL-3.0-or-later
# What packaging/Changelog.cmake makes of a changelog: the Debian changelog (wrapped under 81
# columns, the right day of the week, text with ; [ ] \ kept), the metainfo's releases (XML
# escaped, `code` marked), and the configurations it refuses.
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -P tst_Changelog.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/packaging/Changelog.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(failures 0)
function(expect_equal what actual expected)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${what}:\n--- got:\n${actual}\n--- expected:\n${expected}")
  endif()
endfunction()

# Two versions, newest first; the first with a paragraph, an item over several lines holding
# the characters CMake's lists and XML treat specially, and an item long enough to wrap.
file(WRITE ${WORK_DIR}/CHANGELOG.md [=[
# Changelog

Free text before the first version is not part of any.

## 1.2.0 (2000-02-29)

A leap day.

- Names with `a;b` and [brackets] and a\back\slash,
  & <tags> kept as text.
- One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen
  sixteen seventeen eighteen nineteen twenty.

## 1.0.0 (2027-01-03)

- First.
]=])
set(PROJECT_VERSION 1.2.0)
dorvane_changelog(${WORK_DIR}/CHANGELOG.md dorvane "A B <a@example.org>" ${WORK_DIR}/changelog)
file(READ ${WORK_DIR}/changelog debian)
expect_equal("Debian changelog" "${debian}" [=[
dorvane (1.2.0) unstable; urgency=medium

  * A leap day.
  * Names with a;b and [brackets] and a\back\slash, & <tags> kept as text.
  * One two three four five six seven eight nine ten eleven twelve thirteen
    fourteen fifteen sixteen seventeen eighteen nineteen twenty.

 -- A B <a@example.org>  Tue, 29 Feb 2000 12:00:00 +0000

dorvane (1.0.0) unstable; urgency=medium

  * First.

 -- A B <a@example.org>  Sun, 03 Jan 2027 12:00:00 +0000
]=])
expect_equal("release date" "${DORVANE_RELEASE_DATE}" "2000-02-29")
expect_equal("metainfo releases" "${DORVANE_RELEASES_XML}" [=[
  <releases>
    <release version="1.2.0" date="2000-02-29">
      <description>
        <p>A leap day.</p>
        <ul>
          <li>Names with <code>a;b</code> and [brackets] and a\back\slash, &amp; &lt;tags&gt; kept as text.</li>
          <li>One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty.</li>
        </ul>
      </description>
    </release>
    <release version="1.0.0" date="2027-01-03">
      <description>
        <ul>
          <li>First.</li>
        </ul>
      </description>
    </release>
  </releases>]=])

# The day of the week across month, year and century ends.
foreach(case "1999-12-31;Fri, 31 Dec 1999" "2024-03-01;Fri, 01 Mar 2024"
             "2100-03-01;Mon, 01 Mar 2100" "2026-12-24;Thu, 24 Dec 2026")
  list(GET case 0 date)
  list(GET case 1 expected)
  _dorvane_rfc_date(${date} rfc)
  expect_equal("date of ${date}" "${rfc}" "${expected} 12:00:00 +0000")
endforeach()

# Changelogs a build must refuse, each with the words its message must hold.
set(refused
  "version|## 1.1.0 (2027-01-03)\n\n- A.\n|its newest section is 1.1.0"
  "date|## 1.2.0 (2027-13-03)\n\n- A.\n|is no date"
  "heading|## 1.2.0 (2027-01-03)\n\n### Fixed\n\n- A.\n|only \"## VERSION"
  "empty|## 1.2.0 (2027-01-03)\n\n|tells no change"
  "none|# Changelog\n\nNothing yet.\n|holds no"
  "after items|## 1.2.0 (2027-01-03)\n\n- A.\nstray text\n|must be an item")
foreach(case IN LISTS refused)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 text)
  list(GET case 2 words)
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE ${WORK_DIR}/refused.md "${text}")
  file(WRITE ${WORK_DIR}/refused.cmake
    "set(PROJECT_VERSION 1.2.0)\ninclude(${SOURCE_DIR}/packaging/Changelog.cmake)\n"
    "dorvane_changelog(${WORK_DIR}/refused.md dorvane \"A <a@example.org>\" "
    "${WORK_DIR}/refused)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK_DIR}/refused.cmake
    RESULT_VARIABLE result ERROR_VARIABLE error)
  # CMake wraps its messages to the line's width.
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  string(FIND "${error}" "${words}" at)
  if(result EQUAL 0 OR at EQUAL -1)
    message(SEND_ERROR "refused changelog \"${name}\": status ${result}, said:\n${error}")
  endif()
endforeach()
