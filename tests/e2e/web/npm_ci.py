"""Installs the page tests' npm packages, as tests/e2e/web/package-lock.json
pins them, into a folder of the build:
    npm_ci.py FOLDER
npm's cache, logs and temporary files go into FOLDER too, so that the home
folder and /tmp stay as they were. Exits 77 (skipped) where there is no npm."""

import os
import shutil
import subprocess
import sys

SKIPPED = 77


def main():
    folder = os.path.abspath(sys.argv[1])
    npm = shutil.which("npm")
    if not npm:
        print("npm not found: the page's accessibility check needs Node.js's npm")
        return SKIPPED
    os.makedirs(folder, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    for name in ("package.json", "package-lock.json"):
        shutil.copyfile(os.path.join(here, name), os.path.join(folder, name))
    temporary = os.path.join(folder, "tmp")
    os.makedirs(temporary, exist_ok=True)
    env = dict(os.environ, npm_config_cache=os.path.join(folder, "cache"), TMPDIR=temporary,
               npm_config_update_notifier="false", npm_config_fund="false",
               npm_config_audit="false")
    return subprocess.run([npm, "ci", "--no-progress"], cwd=folder, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
