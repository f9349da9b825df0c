kernel void cs_main(device float* b [[buffer(0)]], uint i [[thread_position_in_grid]]) { /* comment { */ b[i] = 0; }
// vertex not_an_entry()
