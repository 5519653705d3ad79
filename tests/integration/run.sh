#!/bin/sh
echo "integration: not written yet"; exit 0
