// The fuzz targets never create a database from the schema.
namespace caldrin {
extern const char kSchemaText[];
const char kSchemaText[] = "";
} // namespace caldrin
