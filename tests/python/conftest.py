"""Shared fixtures of the Python tests. CTest passes the paths of the build:
QUORVINE_PDFA_LIBRARY (the library), PDFA_CLI (the pdfa program),
PDFA_FIXTURES (the fixture builder) and, for the tests over real PDFs,
PDFA_CORPUS (the integration inputs with their list.txt)."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest


def _env(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set (run the tests through ctest)")
    return value


@pytest.fixture(scope="session")
def cli():
    return _env("PDFA_CLI")


@pytest.fixture(scope="session")
def fixtures(tmp_path_factory):
    """The fixture builder's small PDFs: fixture-text, -pages and -simple."""
    d = tmp_path_factory.mktemp("fixtures")
    subprocess.run([_env("PDFA_FIXTURES"), str(d)], check=True)
    return {p.stem: p for p in d.glob("*.pdf")}


@pytest.fixture(scope="session")
def corpus():
    """The integration inputs: {name: (path, kind)} with kind real, fixture
    or damaged."""
    d = Path(_env("PDFA_CORPUS"))
    found = {}
    for line in (d / "list.txt").read_text().splitlines():
        name, kind = line.split()
        found[name] = (d / f"{name}.pdf", kind)
    if not found:
        pytest.fail(f"no inputs listed in {d}/list.txt")
    return found


@pytest.fixture(scope="session")
def qpdf():
    exe = shutil.which("qpdf")
    if not exe:
        pytest.fail("qpdf is missing (scripts/test.sh installs it)")
    return exe


def single_conversion(cli, src, dst, part=2):
    """What `pdfa convert` writes for one file: (exit status, stderr)."""
    r = subprocess.run([cli, "convert", "--part", str(part), str(src), str(dst)],
                       capture_output=True, text=True)
    return r.returncode, r.stderr
