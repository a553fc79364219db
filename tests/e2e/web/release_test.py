"""The web release: `cmake --build BUILD --target web-zip` makes
torvane-VERSION-web.zip, whose one folder torvane-VERSION-web holds the
page's folder build-web/web/ byte for byte. VERSION is the one version of
the source (cmake/Version.cmake), taken after the build, which configures
again after a new commit.
    release_test.py CMAKE BUILD SOURCE"""

import os
import subprocess
import sys
import zipfile


def main():
    cmake, build, source = sys.argv[1:4]
    subprocess.run([cmake, "--build", build, "--target", "web-zip"], check=True,
                   stdout=subprocess.DEVNULL)
    version = subprocess.run([cmake, "-P", os.path.join(source, "cmake", "Version.cmake")],
                             check=True, capture_output=True, text=True).stdout.strip()
    release = "torvane-%s-web" % version
    page = os.path.join(build, "web")
    expected = sorted(["icon.png", "index.html", "torvane.js", "torvane.wasm", "manifest.json",
                       "icon-192.png", "icon-512.png", "sw.js"])
    if sorted(os.listdir(page)) != expected:
        print("web release: FAILED: the page's folder holds %r" % sorted(os.listdir(page)))
        return 1
    with zipfile.ZipFile(os.path.join(build, release + ".zip")) as z:
        files = sorted(n for n in z.namelist() if not n.endswith("/"))
        want = sorted(release + "/" + name for name in expected)
        if files != want:
            print("web release: FAILED: the zip holds %r, not %r" % (files, want))
            return 1
        for name in expected:
            with open(os.path.join(page, name), "rb") as f:
                if z.read(release + "/" + name) != f.read():
                    print("web release: FAILED: %s differs from the page's" % name)
                    return 1
    print("web release: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
