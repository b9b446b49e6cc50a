// header
import org.a.B

android {
    namespace = "x"
}
