"""The Reconciliation Service API's JSON schemas, read for the serve tests.

A test that cannot have them (no python3-jsonschema, no schemas folder)
ends with exit status 77, skipped."""
import glob
import json
import os
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is missing: not run")
    sys.exit(77)


class Schemas:
    """Each schema file of SCHEMAS/schemas, registered by its $id and by its
    file name, as the schemas refer to each other."""

    def __init__(self, folder):
        if not os.path.isdir(os.path.join(folder, "schemas")):
            print(f"no schemas in {folder}: not run")
            sys.exit(77)
        self.store = {}
        for path in glob.glob(os.path.join(folder, "schemas", "*.json")):
            with open(path) as f:
                schema = json.load(f)
            self.store[schema["$id"]] = schema
            self.store[os.path.basename(path)[:-5]] = schema

    def __contains__(self, name):
        return name in self.store

    def validator(self, name):
        schema = self.store[name]
        return jsonschema.Draft7Validator(
            schema, resolver=jsonschema.RefResolver(schema["$id"], schema, store=self.store))

    def valid(self, name, document):
        """Whether the document is valid, its first errors printed."""
        errors = list(self.validator(name).iter_errors(document))
        for error in errors[:3]:
            print(f"  {name}: {error.message}")
        return not errors
