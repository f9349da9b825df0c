vertex float4 broken() { return float4(0);
