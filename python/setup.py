# Plain setuptools, nothing to download: `pip install ./python`.
from setuptools import setup

setup(
    name="rv4410",
    version="3.2.0",
    description="Administer RV4410 measuring units through the RV4410 library",
    packages=["rv4410"],
    package_data={"rv4410": ["py.typed"]},
    license="Apache-2.0",
    classifiers=["License :: OSI Approved :: Apache Software License"],
    python_requires=">=3.7",
    extras_require={"numpy": ["numpy"]},
)
