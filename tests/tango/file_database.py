"""A Tango file database (the text a device server reads with -file=) for one
server instance: its devices of one class, their properties and the
properties of their attributes (abs_change, archive_abs_change, ...)."""


def property_text(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (list, tuple)):
        return ", ".join(property_text(v) for v in value)
    if isinstance(value, str):
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
    return str(value)


def file_database_text(server, device_class, devices, attribute_properties=None):
    """`devices` maps each device name to its properties; `attribute_properties`
    maps "device/attribute" to that attribute's properties."""
    lines = [f"{server}/DEVICE/{device_class}: {property_text(list(devices))}"]
    for device, properties in devices.items():
        lines += [f"{device}->{name}: {property_text(value)}" for name, value in properties.items()]
    for attribute, properties in (attribute_properties or {}).items():
        lines += [f"{attribute}->{name}: {property_text(value)}" for name, value in properties.items()]
    return "\n".join(lines) + "\n"
