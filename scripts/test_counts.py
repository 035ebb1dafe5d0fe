#!/usr/bin/env python3
"""Counts the test cases of one CTest run and names those that failed; read by scripts/test.sh.

A test program is one CTest test (or a few shards) that runs many GoogleTest cases and leaves
their report in <build>/test-reports/<test>.json; CTest's own JUnit report (<build>/ctest-junit.xml)
says how each CTest test ended. A case counts once, passed or failed, as GoogleTest reported it;
a CTest test without a report (a script, or a program that crashed or hung before it wrote one)
counts as one, and when it failed it is named with the last case it had started. A program
CTest was told to leave a report (GTEST_OUTPUT in its environment) fails without a whole one,
even when it ended well (a case that called exit(0), a cut file), and fails when it ran no
case (a shard with nothing to do, a program without cases). A run of no CTest test fails.

Prints "<passed> <failed>" on the first line, then one line per failure.
"""
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET


def last_started_case(output):
    started = re.findall(r"^\[ RUN      \] (\S+)", output, re.M)
    ended = set(re.findall(r"^\[ {7}OK \] (\S+)|^\[  FAILED  \] (\S+) \(", output, re.M))
    ended = {a or b for a, b in ended}
    unfinished = [c for c in started if c not in ended]
    return unfinished[-1] if unfinished else None


def tests_with_reports(build):
    """The CTest tests told to leave a GoogleTest report, from CTest's own list of the tests."""
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    expected = set()
    for test in json.loads(listing).get("tests", []):
        for prop in test.get("properties", []):
            if prop.get("name") == "ENVIRONMENT" and any(
                    str(v).startswith("GTEST_OUTPUT=") for v in prop.get("value", [])):
                expected.add(test["name"])
    return expected


def main(build):
    passed = failed = 0
    names = []
    junit = os.path.join(build, "ctest-junit.xml")
    if not os.path.exists(junit):
        print("0 1")
        print("(CTest wrote no report)")
        return
    expected = tests_with_reports(build)
    ran = list(ET.parse(junit).getroot().iter("testcase"))
    if not ran:
        print("0 1")
        print("(CTest ran no tests)")
        return
    for case in ran:
        test = case.get("name")
        status = case.get("status")
        report = os.path.join(build, "test-reports", test + ".json")
        ran_ok = status == "run"
        cases = None
        if os.path.exists(report):
            try:
                with open(report, encoding="utf-8") as f:
                    cases = json.load(f)
            except (OSError, ValueError):
                cases = None
        if cases is not None:
            bad = []
            count = 0
            for suite in cases.get("testsuites", []):
                for c in suite.get("testsuite", []):
                    if c.get("status") != "RUN":
                        continue
                    count += 1
                    if c.get("failures"):
                        bad.append("%s.%s" % (suite.get("name"), c.get("name")))
            passed += count - len(bad)
            failed += len(bad)
            names += ["%s: %s" % (test, b) for b in bad]
            if count == 0:
                failed += 1
                names.append("%s (ran no cases)" % test)
            elif not bad and not ran_ok:
                # Every case passed but the program failed after them (a leak report, a crash
                # at exit).
                failed += 1
                names.append("%s (failed after its cases: %s)" % (test, status))
        elif ran_ok and test not in expected:
            passed += 1
        else:
            failed += 1
            out = case.findtext("system-out") or ""
            last = last_started_case(out)
            why = "" if not ran_ok else "no whole report of its cases"
            if last:
                why += ("; " if why else "") + "ended inside " + last
            names.append(test + (" (%s)" % why if why else ""))
    print(passed, failed)
    for n in names:
        print(n)


if __name__ == "__main__":
    main(sys.argv[1])
