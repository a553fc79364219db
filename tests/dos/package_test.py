"""The DOS release: cpack in the build folder makes torvane-VERSION-dos.zip
holding TORVANE.EXE as built, README.TXT and LICENSE.TXT, both texts in DOS
line ends (every line end CR LF).

    python3 package_test.py BUILD_DIR VERSION"""

import os
import subprocess
import sys
import tempfile
import zipfile


def main(build, version):
    with tempfile.TemporaryDirectory(prefix="torvane-dos-package-") as out:
        subprocess.run(["cpack", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
        path = os.path.join(out, f"torvane-{version}-dos.zip")
        assert os.path.exists(path), f"no {path}: {os.listdir(out)}"
        with zipfile.ZipFile(path) as z:
            names = sorted(z.namelist())
            assert names == ["LICENSE.TXT", "README.TXT", "TORVANE.EXE"], names
            with open(os.path.join(build, "TORVANE.EXE"), "rb") as f:
                assert z.read("TORVANE.EXE") == f.read(), "TORVANE.EXE is not the one built"
            for name in ("README.TXT", "LICENSE.TXT"):
                text = z.read(name)
                assert text.count(b"\n") > 3 and text.count(b"\n") == text.count(b"\r\n"), (
                    f"{name} has a line end without CR")
            readme = z.read("README.TXT").decode("utf-8")
            for needed in ("DOSBox", "FreeDOS", "80386"):
                assert needed in readme, f"README.TXT does not mention {needed}"
            assert "MIT" in z.read("LICENSE.TXT").decode("utf-8")
    print(f"torvane-{version}-dos.zip: {', '.join(names)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
