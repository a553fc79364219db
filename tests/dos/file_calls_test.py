"""The account file's DOS calls under DOSBox: FCALLS.EXE makes the script of
file calls over int 21h, and what DOS answered must be file_calls.txt, which
the native tests hold the model of DOS to as well.

    file_calls_test.py FCALLS.EXE RUN.EXE file_calls.txt

Exit status 0 when they agree, 1 with the lines that differ, 77 (skipped)
without dosbox."""

import difflib
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# dosbox.py's byte code is not written beside it, into the source tree.
sys.dont_write_bytecode = True
import dosbox  # noqa: E402


def main():
    fcalls, run_exe, expected_path = sys.argv[1:4]
    if shutil.which("dosbox") is None:
        print("dosbox is missing")
        return 77
    with open(expected_path, encoding="latin-1") as f:
        expected = f.read().splitlines()
    result = dosbox.run([fcalls, run_exe])
    got = result.output.decode("latin-1").replace("\r\n", "\n").splitlines()
    failures = []
    if result.status != 0:
        failures.append(f"FCALLS.EXE ended with status {result.status}")
    if got != expected:
        failures.extend(difflib.unified_diff(expected, got, "file_calls.txt", "DOSBox",
                                             lineterm=""))
    if result.files:
        failures.append(f"files left: {sorted(result.files)}")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
